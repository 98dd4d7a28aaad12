#include "effects-library/reverbs/plates/DattorroReverb.h"

#include "effects-library/reverbs/plates/PlateParameters.h"

namespace Nimb::T7M {
namespace {

constexpr kvParameterDescriptor kOctaveRows[] = {
    {.id = "OctaveMix", .name = "Octaves", .type = &kvTypePercent, .defaultValue = 0.25f},
    {.id = "OctaveMode", .name = "Octaves Mode", .type = &kPlateLayerModeType, .defaultValue = 0.0f},
    {.id = "OctaveFeedback", .name = "Octaves Feedback", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
};
constexpr auto kParameters = joinRows(kPlateNetworkRows, kOctaveRows, kPlateOutputRows);
static_assert(std::size(kParameters) == DattorroReverb::kParameterCount);

constexpr float kShifterSeconds = 0.75f;

} // namespace

void DattorroReverb::OctaveShifter::prepare(int length) {
    if (length != samples.length()) {
        position = 0;
        heads = {1, length / 4, length / 2, 3 * length / 4};
        slope = 2.0f / static_cast<float>(length);
    }
    samples.resize(length);
}

/// The sum of the next two samples.
inline float DattorroReverb::OctaveShifter::readHead(int& head) const {
    const int second = head + 1 < samples.length() ? head + 1 : 0;
    const float sum = samples[head] + samples[second];
    head = second + 1 < samples.length() ? second + 1 : 0;
    return sum;
}

inline float DattorroReverb::OctaveShifter::process(float input, float feedback) {
    float sum = 0.0f;
    for (int& head : heads) {
        const int distance = std::abs(head - position);
        const float weight = static_cast<float>(std::min(distance, samples.length() - distance)) * slope;
        sum += readHead(head) * weight;
    }
    const float output = 0.25f * sum;
    samples[position] = output * feedback + input;
    if (++position == samples.length())
        position = 0;
    return output;
}

DattorroReverb::DattorroReverb(kvDSP_Parent* parent, const T7HostInfo* host)
    : PlateReverb(parent, host, kModulationSpeed) {
    declareParameters(kParameters);
}

void DattorroReverb::prepare() {
    PlateReverb::prepare();
    shifter.prepare(static_cast<int>(kShifterSeconds * sampleRate));
}

bool DattorroReverb::handleCommand(int code, const void* /*data*/, int /*size*/) {
    if (code != kPlateGainCommand)
        return false;
    outputGain = kTapGain;
    return true;
}

void DattorroReverb::processBlock(const StereoBlock& block) {
    const float amount = 0.75f * getParameter(kOctaveMix);
    const float feedback = getParameter(kOctaveFeedback) - 0.5f;
    const auto addOctave = [=, this](float sample) {
        return Fendrel::Dsp::blend(sample, shifter.process(sample, feedback), amount);
    };

    const OutputLaw law{.crossFeed = 1.0f - 2.0f * getParameter(kStereoWidth), .gain = outputGain};
    if (getParameter(kOctaveMode) < 0.5f)
        render(block, law, addOctave, kUnshaped);
    else
        render(block, law, kUnshaped, addOctave);
}

} // namespace Nimb::T7M
