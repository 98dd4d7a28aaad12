/*
 * Ties the convolver's options to their stored keys and permitted ranges, and converts parameter
 * positions into a stretch factor and stage lengths. `stageSeconds` multiplies positions by the
 * longest times in `maxSeconds`. `fitEnvelope` starts from the same product and rewrites
 * `maxSeconds`, so calls of `stageSeconds` made after it give the fitted lengths.
 */
#include "engine/effects/convolution/ConvolverEffectSettings.h"

#include "dsp/maths/Clamp.h"

#include <cmath>
#include <numeric>

namespace Mvn {
namespace {

constexpr std::int64_t kLargestShortBlock = 1 << 16;
constexpr std::int64_t kLargestLongBlock = 1 << 20;
constexpr std::int64_t kLargestStretchPercent = 1'000'000;
constexpr float kLongestStageSeconds = 1e9f;

constexpr const char* kMaxTimeKeys[kNumImpulseStages] = {"attackMaxTime", "holdMaxTime", "decayMaxTime",
                                                         "sustainMaxTime", "releaseMaxTime"};

} // namespace

void ConvolverEffectSettings::describe(SettingsTable& table) {
    table.add("forceMonoProcessing", forceMonoProcessing);
    table.add("useEnvelope", useEnvelope);
    table.add("autofitEnvelope", autofitEnvelope);
    table.add("displayDbWaveform", displayDbWaveform);
    table.add("useTwoStagesConvolver", useTwoStagesConvolver);
    table.add("useBackgroundThread", useBackgroundThread);
    table.add("useDirectConvolver", useDirectConvolver);
    table.add("shortFFtSize", shortBlockFrames, 0, kLargestShortBlock);
    table.add("longFFtSize", longBlockFrames, 0, kLargestLongBlock);
    table.add("pitchPreservingStretch", pitchPreservingStretch);
    table.add("alsoDelayDrySignal", alsoDelayDrySignal);
    table.add("maxStretch", maxStretchPercent, 1, kLargestStretchPercent);
    table.add("linearStretch", linearStretch);
    table.add("preserveStereo", preserveStereo);
    table.add("normalizeMode", normalizeMode);
    table.add("rmsNormalization", rmsNormalization);
    for (int stage = 0; stage < kNumImpulseStages; ++stage)
        table.add(kMaxTimeKeys[stage], maxSeconds[stage], 0.0f, kLongestStageSeconds);
    table.add("trimValueDB", trimDb);
}

void ConvolverEffectSettings::afterRead(const mvnjson::value& state) {
    // The mapping runs against the wording of the key: true selects `kAfterEnvelope`, false
    // `kBeforeEnvelope`. Anything but a boolean leaves `normalizeMode` alone.
    if (const mvnjson::value& older = state.get("gainBeforeEnvelope"); older.isBool())
        normalizeMode = older.asBool() ? kAfterEnvelope : kBeforeEnvelope;
}

float ConvolverEffectSettings::stretchFactor(float position) const {
    const float largest = static_cast<float>(maxStretchPercent) * 0.01f;
    // With a largest stretch of 4, the linear form runs from 1 at position 0 to 4 at position 1.
    // The exponential form runs from 1/4 to 4 with 1 in the middle, and position 0.75 gives 4^0.5
    // = 2.
    return linearStretch ? (largest - 1.0f) * position + 1.0f : std::pow(largest, 2.0f * position - 1.0f);
}

ImpulseStageValues ConvolverEffectSettings::stageSeconds(const ImpulseStageValues& positions) const {
    ImpulseStageValues seconds{};
    std::ranges::transform(positions, maxSeconds, seconds.begin(), std::multiplies{});
    return seconds;
}

void ConvolverEffectSettings::fitEnvelope(const ImpulseStageValues& positions, std::size_t frames, float sampleRate) {
    const ImpulseStageValues seconds = stageSeconds(positions);
    const float envelopeFrames = sampleRate * std::accumulate(seconds.begin(), seconds.end(), 0.0f);
    // Times that an empty impulse had brought to 0 would be saved, and would silence every later impulse.
    if (frames == 0 || envelopeFrames <= 0.0f)
        return;
    // Five positions of 0.5 with longest times of 10 s make 25 s. For an impulse of 5 s the scale
    // is 0.2, each longest time becomes 2 s, and the same positions now add up to 5 s. One factor
    // for all the stages keeps their proportions.
    const float scale = static_cast<float>(frames) / envelopeFrames;
    for (float& longest : maxSeconds)
        longest = Fendrel::Dsp::clampTo(longest * scale, 0.0f, kLongestStageSeconds);
}

} // namespace Mvn
