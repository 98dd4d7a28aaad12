#include "effects-library/blocks/filters/StateVariableFilter.h"

#include <numbers>

namespace Nimb::T7M {
namespace {

/// Up to this angle the first integrator's coefficient follows a cubic; beyond, a straight line on from where the
/// cubic ends, 0.65 below the angle.
constexpr float kCubicWarpBelow = 2.5f;
constexpr float kStraightWarpOffset = 0.65f;
/// The damping law, 1.5 (b - (b - 1) o) o^3 of the openness o: 1.5 when open, bent harder in mode 0.
constexpr float kFirstModeDampingBend = 4.4f;
constexpr float kDampingBend = 3.2f;
constexpr float kOpenDamping = 1.5f;
/// Below this damping the resonance is high enough to need its limiter.
constexpr float kRestrainBelowDamping = 0.2f;
/// Past a damping of 1, modes 0 to 2 tune the second integrator lower: 2.1 - 1.1 d in mode 0, 1.5 - 0.5 d after.
constexpr float kFirstModeSecondTuningTop = 2.1f;
constexpr float kFirstModeSecondTuningSlope = 1.1f;
constexpr float kSecondTuningTop = 1.5f;
constexpr float kSecondTuningSlope = 0.5f;
/// The limiter takes up a twentieth of the stages' energy above 1, and lets go by a fifth of the way at each tuning.
constexpr float kExcessEnergyShare = 0.05f;
constexpr float kLimiterRelease = 0.2f;
/// The highest stable coefficient, 1.95 less 0.8 per unit of damping.
constexpr float kHighestStableFrequency = 1.95f;
constexpr float kStableFrequencyPerDamping = 0.8f;
/// The damping that a coefficient past that limit gives way towards, in modes 0 and 1 and in the others.
constexpr float kLowModesDampingAtTop = 0.72f;
constexpr float kDampingAtTop = 0.25f;

} // namespace

void kvStateVariableFilter::reset() {
    mode = 1;
    limiter = kLimiterAtRest;
    stages = {};
}

void kvStateVariableFilter::setCutoffAndResonance(float cutoff, float resonance) {
    const float angle = cutoff * std::numbers::pi_v<float>;
    frequency = angle < kCubicWarpBelow ? angle - 0.0416f * angle * angle * angle : angle - kStraightWarpOffset;

    const float openness = 1.0f - std::clamp(resonance, 0.0f, 1.0f);
    const float bend = mode == 0 ? kFirstModeDampingBend : kDampingBend;
    damping = (bend - (bend - 1.0f) * openness) * kOpenDamping * openness * openness * openness;
    if (damping < kRestrainBelowDamping)
        restrainResonance();
    keepStable();

    frequency2 = frequency;
    if (mode <= 2 && damping > 1.0f)
        frequency2 *= mode == 0 ? kFirstModeSecondTuningTop - kFirstModeSecondTuningSlope * damping
                                : kSecondTuningTop - kSecondTuningSlope * damping;
    smoothing = std::min(frequency, 1.0f);
}

/// Raises the damping with the energy that the stages hold, so that a high resonance cannot run away.
void kvStateVariableFilter::restrainResonance() {
    float highestEnergy = 0.0f;
    for (const Stage& stage : stages) {
        const float energy = stage.low * stage.low + stage.band * stage.band;
        if (energy == 0.0f && &stage != &stages.front())
            break;
        highestEnergy = std::max(highestEnergy, energy);
    }
    const float excess = kExcessEnergyShare * highestEnergy - kExcessEnergyShare;
    limiter = excess > limiter ? std::min(excess, 1.0f) : limiter + (excess - limiter) * kLimiterRelease;
    damping = std::max(damping, limiter);
}

/// The more damping, the lower the highest stable cutoff. Gives up damping first, and then cutoff.
void kvStateVariableFilter::keepStable() {
    const auto highestFrequency = [this] { return kHighestStableFrequency - kStableFrequencyPerDamping * damping; };
    if (frequency <= highestFrequency())
        return;
    const float dampingAtTop = mode <= 1 ? kLowModesDampingAtTop : kDampingAtTop;
    damping += (dampingAtTop - damping) * std::min(1.0f, frequency - highestFrequency());
    frequency = std::min(frequency, highestFrequency());
}

} // namespace Nimb::T7M
