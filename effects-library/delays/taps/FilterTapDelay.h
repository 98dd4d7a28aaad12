// Eight taps on a mono line, each with a resonant filter of its own. Input and feedback can be bent in pitch.
#pragma once

#include "effects-library/blocks/filters/BandFilter.h"
#include "effects-library/delays/taps/DelayModulator.h"
#include "effects-library/delays/taps/FilterTap.h"

#include <array>

namespace Nimb::T7M {

class FilterTapDelay final : public T7Effect {
public:
    static constexpr int kTaps = 8;

    enum TapParameter {
        kTapOn,
        kTapDelay,
        kTapLevel,
        kTapPhase,
        kTapPan,
        kTapFilter,
        kTapCutoff,
        kTapResonance,
        kTapParameters,
    };
    enum Parameter {
        kSync,
        kMasterDelay,
        kFeedback,
        kFeedbackDelay,
        kLowCut,
        kHighCut,
        kModMode,
        kModRate,
        kModDepth,
        kMasterCutoff,
        kCutoffRate,
        kCutoffDepth,
        kMasterResonance,
        kMix,
        kFirstTap,
        kParameterCount = kFirstTap + kTaps * kTapParameters,
    };

    /// Sweeps the cutoffs of all taps, a block at a time.
    struct CutoffLfo {
        /// The factor for the cutoffs in the next block.
        float advance(int frames);

        /// A cycle is two units.
        float phase = 0.0f;
        float increment = 0.0f;
        /// As a natural logarithm.
        float depth = 0.0f;
    };

    FilterTapDelay(kvDSP_Parent* parent, const T7HostInfo* host);

    void hostChanged(int flags, double value) override;
    void processBlock(const StereoBlock& block) override;
    /// `kTameTailCommand`: tames the feedback.
    bool handleCommand(int code, const void* data, int size) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    bool isSynced() const { return getParameter(kSync) >= 0.5f; }
    void showTimeTypes();
    void updateDelays();
    void updateTap(int index);
    void updateTaps();
    void fillLine(const StereoBlock& block);

    Ring line;
    float masterFrames = 0.0f;
    DelayModulator modulator;
    kvBandFilter lineFilter;
    FadingDelay feedbackDelay;
    RampedValue feedback;
    RampedValue dryGain;
    RampedValue inputFade{.target = 1.0f};
    CutoffLfo cutoffLfo;
    std::array<FilterTap, kTaps> taps;
};

} // namespace Nimb::T7M
