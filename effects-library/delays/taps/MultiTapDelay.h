// Five taps on a mono line, with a feedback path that runs from one tap to the input or to another tap.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/blocks/filters/BandFilter.h"
#include "effects-library/framework/ContinuousTypes.h"
#include "effects-library/framework/T7Effect.h"

#include <array>
#include <atomic>

namespace Nimb::T7M {

class MultiTapDelay final : public T7Effect {
public:
    static constexpr int kTaps = 5;

    enum TapParameter { kTapOn, kTapDelay, kTapLevel, kTapPan, kTapParameters };
    enum Parameter {
        kSync,
        kDelay,
        kFeedback,
        kFrom,
        kTo,
        kLowCut,
        kHighCut,
        kMix,
        kFirstTap,
        kPreset = kFirstTap + kTaps * kTapParameters,
        kParameterCount,
    };
    /// The last two say yes by having an answer at all.
    enum Query { kPresetQuery = kPreset, kHasLoopQuery = 30, kDelayFitsQuery = 31 };

    /// A time from 0 up, in seconds or in sixteenth notes. Its range may change while another thread prints it.
    class kvParameterTypeDelay : public kvParameterTypeFloat {
    public:
        kvParameterTypeDelay(float longest, bool synced, bool quadratic);
        void setRange(float newLongest, bool nowSynced);

        float toPlain(float value) const override { return longest * value; }
        std::string getValueText(float value) const override;
        std::string getUnitText(float value) const override;
        float fromText(std::string_view text, float current) const override;

    private:
        float seconds(float value) const { return toPlain(value) * (quadratic ? value : 1.0f); }
        bool showsSeconds(float value) const { return seconds(value) >= 0.9995f; }

        std::atomic<float> longest;
        std::atomic<bool> synced;
        bool quadratic;
    };

    /// Without `noteValues`, a synced delay is continuous, and the taps show their own times in place of percentages.
    MultiTapDelay(kvDSP_Parent* parent, const T7HostInfo* host, bool noteValues);

    void hostChanged(int flags, double value) override;
    void processBlock(const StereoBlock& block) override;
    /// `kPresetQuery`: the values of the taps' parameters in the chosen preset. Applying them is up to the editor.
    kvData getData(int code) override;

private:
    /// A setting that changes by a straight crossfade. A further change waits for the running one.
    template <typename Setting>
    struct Crossfaded {
        void snap();
        /// Answers whether the block is one of a crossfade. One that starts here starts at `startPosition`.
        bool beginBlock(float rampFactor, int frames, float startPosition = 0.0f);
        void endBlock();

        Setting target;
        Setting incoming;
        Setting current;
        float position = 0.0f;
        float step = 0.0f;
        /// A setting has been given since the last crossfade began, and it starts one even if it changes nothing.
        bool pending = false;
    };

    /// The ages at which the feedback leaves and enters the line.
    struct Route {
        bool operator==(const Route&) const = default;

        int from = 0;
        int to = 0;
    };

    struct Tap {
        bool operator==(const Tap&) const = default;

        int delayFrames = 0;
        float leftGain = 0.0f;
        float rightGain = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    float tapValue(int tap, TapParameter parameter) const;
    bool isSynced() const { return getParameter(kSync) >= 0.5f; }
    void computeMasterDelay();
    void updateTaps();
    void giveSettingsToAllTaps();
    void settle();

    template <bool Fading>
    void fillLines(const StereoBlock& block);
    const Ring& lineFor(const Tap& tap) const;
    void addTap(Crossfaded<Tap>& tap, const StereoBlock& block) const;

    const bool noteValues;
    kvParameterTypeDelay tapDelayType{1.0f, false, false};
    float masterFrames = 0.0f;
    bool masterFits = true;

    /// The input with the feedback added, and without it for the taps that lie ahead of where it enters.
    Ring feedbackLine;
    Ring cleanLine;
    kvBandFilter inputFilter;
    kvBandFilter feedbackFilter;
    Crossfaded<Route> route;
    std::array<Crossfaded<Tap>, kTaps> taps;
    RampedValue feedbackGain;
    RampedValue dryGain;
    RampedValue writeGain{.target = 1.0f};
};

} // namespace Nimb::T7M
