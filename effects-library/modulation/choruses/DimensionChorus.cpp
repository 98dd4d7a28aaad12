#include "effects-library/modulation/choruses/DimensionChorus.h"

#include "dsp/maths/Denormals.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kSpeedType(0.1f, 1.0f, "Hz", "%.2f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Speed", .type = &kSpeedType, .defaultValue = 0.5f},
    {.id = "Depth", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Intensity", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Spread", .name = "Stereo Spread", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "MonoMode", .type = &kvTypeOnOff, .defaultValue = 0.0f},
};
static_assert(std::size(kParameters) == DimensionChorus::kParameterCount);
constexpr int kPrimaryParameters = 5;

constexpr double kLineSeconds = 0.0165;
constexpr float kHighPassTuningHz = 80.0f;
/// Depth sweeps the taps from 1 ms to 4.5 ms either side of the centre, which Intensity moves from 5 ms out to 10 ms.
constexpr float kLeastDepthSeconds = 0.001f;
constexpr float kDepthSpanSeconds = 0.0035f;
constexpr float kLeastCentreSeconds = 0.005f;
constexpr float kCentreSpanSeconds = 0.005f;
/// Stereo Spread holds the second tap up to a millisecond further back.
constexpr float kMostSpreadSeconds = 0.001f;

} // namespace

inline float DimensionChorus::Triangle::next() {
    value += step;
    if (value * value >= 1.0f) {
        value -= 2.0f * step;
        step = -step;
    }
    return value;
}

inline float DimensionChorus::HighPass::process(float input) {
    const float output = (input + previousOutput - previousInput) * (1.0f - coefficient);
    previousInput = input;
    return previousOutput = Fendrel::Dsp::flushDenormal(output, 1.0f);
}

DimensionChorus::DimensionChorus(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void DimensionChorus::prepare() {
    reapplyParameters();
    line.resize(static_cast<int>(kLineSeconds * sampleRate));
    writeIndex = 0;
    lfo.value = 0.0f;
    const float tuning = kHighPassTuningHz * inverseSampleRate;
    highPass = {.coefficient = ((1.448f * tuning - 3.482f) * tuning + 2.897f) * tuning};
    snapRamps(centreFrames, depthFrames, spreadFrames, balance, mix);
    disarmRamps();
    rampedInLastBlock = false;
}

void DimensionChorus::applyParameter(int index, float value) {
    // Writing a target, even the one already reached, holds the tail for a block.
    if (index != kSpeed && index != kMonoMode)
        armRamps();
    switch (index) {
    case kSpeed:
        // Presets rely on the sweep running at half the rate shown.
        lfo.step = kSpeedType.toPlain(value) * 2.0f * inverseSampleRate;
        break;
    case kDepth:
        depthFrames.target = (kDepthSpanSeconds * value + kLeastDepthSeconds) * sampleRate;
        break;
    case kIntensity:
        centreFrames.target = (kCentreSpanSeconds * value * value + kLeastCentreSeconds) * sampleRate;
        break;
    case kSpread:
        balance.target = 2.0f * value;
        spreadFrames.target = kMostSpreadSeconds * value * sampleRate;
        break;
    case kMix:
        mix.target = 0.5f * value;
        break;
    case kMonoMode:
        monoMode = value >= 0.5f;
        break;
    }
}

/// The taps are placed by index into a line written upwards, `writeIndex` being the next place to write: index j
/// holds the sample written (writeIndex - 1 - j) frames ago, and the index past the end is index 0 again.
inline float DimensionChorus::readAt(float position) const {
    const auto length = static_cast<float>(line.length());
    if (position < 0.0f)
        position += length;
    else if (position >= length)
        position -= length;
    const auto whole = static_cast<int>(position);
    // The ages wrap by comparison, far cheaper here than a modulo. A place just below 0 can round up to the end of the
    // line, which is index 0 again, so the age may need the length added twice.
    int age = writeIndex - 1 - whole;
    if (age < 0)
        age += line.length();
    if (age < 0)
        age += line.length();
    const int nextAge = age > 0 ? age - 1 : line.length() - 1;
    const float at = line[age];
    return at + (line[nextAge] - at) * (position - static_cast<float>(whole));
}

template <bool Mono>
void DimensionChorus::render(const StereoBlock& block) {
    for (int frame = 0; frame < block.frames; ++frame) {
        const float left = block.inLeft[frame];
        const float right = Mono ? left : block.inRight[frame];
        const float direct = highPass.process((left + right) * 0.5f);
        line.push(direct);
        writeIndex = writeIndex + 1 < line.length() ? writeIndex + 1 : 0;

        const float base = static_cast<float>(writeIndex) - centreFrames.next();
        const float sweep = depthFrames.next() * lfo.next();
        const float first = readAt(base + sweep);
        const float second = readAt(base - sweep - spreadFrames.next());

        const float bleed = 1.0f - balance.next();
        const float mostlySecond = bleed * first + second;
        const float wetLeft = Mono ? first + second : mostlySecond;
        const float wetRight = Mono ? mostlySecond : bleed * second + first;
        const float gain = mix.next();
        block.outLeft[frame] = left - (wetLeft + direct) * gain;
        block.outRight[frame] = right - (wetRight + direct) * gain;
    }
}

void DimensionChorus::processBlock(const StereoBlock& block) {
    // The block in which a ramp settles still counts as ramping.
    if (tailHasEnded(block, rampsHoldTail(rampedInLastBlock)))
        return;
    rampedInLastBlock = beginRamps(centreFrames, depthFrames, spreadFrames, balance, mix);
    if (monoMode)
        render<true>(block);
    else
        render<false>(block);
}

} // namespace Nimb::T7M
