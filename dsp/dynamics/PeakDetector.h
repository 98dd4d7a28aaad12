// Peak detectors whose envelope climbs in equal steps and falls exponentially. Each belongs to one thread.
#pragma once

#include <cmath>
#include <limits>

namespace Quarl {

/// A one-pole smoother with a fixed pole.
template <typename Sample>
class SimpleLPF {
public:
    void reset() { state = 0; }
    Sample process(Sample input) { return state = (1 - kPole) * input + kPole * state; }

private:
    static constexpr auto kPole = static_cast<Sample>(0.8);

    Sample state = 0;
};

template <typename Sample>
class LinPeakDetector {
public:
    void setAttack(Sample seconds, Sample sampleRate) { attackStep = shareOfOneFrame(seconds, sampleRate); }
    void setRelease(Sample seconds, Sample sampleRate) { releaseShare = shareOfOneFrame(seconds, sampleRate); }

    void reset() {
        envelope = 0;
        smoother.reset();
    }

    /// The smoothed envelope as it was before this input.
    Sample process(Sample input) {
        const Sample level = envelope >= std::numeric_limits<Sample>::min() ? envelope : 0;
        envelope = envelope + (std::abs(input) > envelope ? attackStep : 0) - level * releaseShare;
        return smoother.process(level);
    }

private:
    /// About ln 9: the number of time constants in which an exponential goes from 10 % to 90 % of its way.
    static constexpr double kRiseTimeConstants = 2.2;

    /// The times are those in which an exponential goes from 10 % to 90 %.
    static Sample shareOfOneFrame(Sample seconds, Sample sampleRate) {
        const Sample period = 1 / sampleRate;
        return 1 - std::exp(static_cast<Sample>(-kRiseTimeConstants) * period / seconds);
    }

    SimpleLPF<Sample> smoother;
    Sample attackStep = 0;
    Sample releaseShare = 0;
    Sample envelope = 0;
};

/// The same in decibels.
template <typename Sample>
class LogPeakDetector : LinPeakDetector<Sample> {
    using Linear = LinPeakDetector<Sample>;

public:
    using Linear::reset;
    using Linear::setAttack;
    using Linear::setRelease;

    Sample process(Sample input) {
        const Sample level = Linear::process(input);
        return level > 0 ? 20 * std::log10(level) : kSilenceDb;
    }

private:
    static constexpr Sample kSilenceDb = -96;
};

} // namespace Quarl
