/*
 * Adds an octave-up copy to the signal, ahead of the network or in its feedback. The copy comes
 * from a ring that is written one sample a frame and read two samples a frame. Part of the output
 * goes back into the ring, so each further pass climbs another octave. prepare must size the ring
 * before processBlock runs.
 */
#include "effects-library/reverbs/plates/DattorroReverb.h"

#include "effects-library/reverbs/plates/PlateParameters.h"

namespace Nimb::T7M {
namespace {

constexpr kvParameterDescriptor kOctaveRows[] = {
    {.id = "OctaveMix", .name = "Octaves", .type = &kvTypePercent, .defaultValue = 0.25f},
    {.id = "OctaveMode", .name = "Octaves Mode", .type = &kPlateLayerModeType, .defaultValue = 0.0f},
    {.id = "OctaveFeedback", .name = "Octaves Feedback", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
};
// The rows must stand in the order of the Parameter enum; the assertion below compares only their
// number.
constexpr auto kParameters = joinRows(kPlateNetworkRows, kOctaveRows, kPlateOutputRows);
static_assert(std::size(kParameters) == DattorroReverb::kParameterCount);

constexpr float kShifterSeconds = 0.75f;
/// The octave layer's share of the signal at full Octaves.
constexpr float kMostOctaveShare = 0.75f;

} // namespace

void DattorroReverb::OctaveShifter::prepare(int length) {
    if (length != samples.length()) {
        position = 0;
        heads = {1, length / 4, length / 2, 3 * length / 4};
        // Makes the weight 1 at half a ring from the write position. At 48 kHz the ring has 36000
        // samples, so a distance of 9000 gives 0.5.
        slope = 2.0f / static_cast<float>(length);
    }
    // The guard repeats the first sample, so that a head reads its two without a test.
    samples.resize(length, 1);
}

inline float DattorroReverb::OctaveShifter::process(float input, float feedback) {
    const int length = samples.length();
    float* const ring = samples.samples();
    const int writing = position;
    float sum = 0.0f;
    for (int& head : heads) {
        const int at = head;
        const int distance = std::abs(at - writing);
        // The shorter way round the ring counts. The weight is 0 where a head meets the write
        // position, which hides the jump between new and old samples.
        const float weight = static_cast<float>(std::min(distance, length - distance)) * slope;
        // The sum of the next two samples.
        sum += (ring[at] + ring[at + 1]) * weight;
        head = at + 2 < length ? at + 2 : at + 2 - length;
    }
    // Heads half a ring apart have weights that add up to about 1, so the four make 2, each over
    // two samples; a quarter restores the level of a steady signal.
    const float output = 0.25f * sum;
    const float stored = output * feedback + input;
    ring[writing] = stored;
    // A head at length - 1 reads on into the guard, so the guard must follow each change of sample
    // 0.
    if (writing == 0)
        ring[length] = stored;
    position = writing + 1 < length ? writing + 1 : 0;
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
    const float amount = kMostOctaveShare * getParameter(kOctaveMix);
    const float feedback = getParameter(kOctaveFeedback) - 0.5f;
    const auto addOctave = [=, this](float sample) {
        return Fendrel::Dsp::weighedBlend(sample, shifter.process(sample, feedback), amount);
    };

    // Width 0 gives a cross-feed of 1, 0.5 gives 0 and 1 gives -1.
    const OutputLaw law{.crossFeed = 1.0f - 2.0f * getParameter(kStereoWidth), .gain = outputGain};
    if (getParameter(kOctaveMode) < 0.5f)
        render(block, law, addOctave, kUnshaped);
    else
        render(block, law, kUnshaped, addOctave);
}

} // namespace Nimb::T7M
