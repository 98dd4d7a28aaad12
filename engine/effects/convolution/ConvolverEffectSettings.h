// The convolver's fixed options.
#pragma once

#include "engine/modules/core/Settings.h"

#include <array>

namespace Mvn {

/// The stages of the envelope that is laid over an impulse.
enum ImpulseStage { kAttackStage, kHoldStage, kDecayStage, kSustainStage, kReleaseStage, kNumImpulseStages };
using ImpulseStageValues = std::array<float, kNumImpulseStages>;

struct ConvolverEffectSettings {
    /// Values of `normalizeMode`. With any other, an impulse with an envelope is not normalised.
    static constexpr std::int64_t kBeforeEnvelope = 1;
    static constexpr std::int64_t kAfterEnvelope = 2;

    static constexpr std::int64_t kDefaultShortBlock = 128;
    static constexpr std::int64_t kDefaultLongBlock = 8192;

    bool forceMonoProcessing = false;
    bool preserveStereo = false;
    bool alsoDelayDrySignal = false;

    bool useTwoStagesConvolver = true;
    bool useBackgroundThread = true;
    bool useDirectConvolver = false;
    /// The short block is also the latency of the wet signal.
    std::int64_t shortBlockFrames = kDefaultShortBlock;
    std::int64_t longBlockFrames = kDefaultLongBlock;

    /// Below 0, the end of an impulse that stays under this level is cut off.
    float trimDb = 0.0f;
    bool pitchPreservingStretch = false;
    std::int64_t maxStretchPercent = 400;
    bool linearStretch = false;
    std::int64_t normalizeMode = kBeforeEnvelope;
    bool rmsNormalization = true;

    bool useEnvelope = false;
    bool autofitEnvelope = true;
    ImpulseStageValues maxSeconds{10.0f, 10.0f, 10.0f, 10.0f, 10.0f};
    /// Only kept, for the content's own use.
    bool displayDbWaveform = false;

    void describe(SettingsTable& table);
    void afterRead(const mvnjson::value& state);

    float stretchFactor(float position) const;
    /// The length of each stage, for these positions of their parameters.
    ImpulseStageValues stageSeconds(const ImpulseStageValues& positions) const;
    /// Scales the longest times so that the whole envelope takes `frames`.
    void fitEnvelope(const ImpulseStageValues& positions, std::size_t frames, float sampleRate);
};

} // namespace Mvn
