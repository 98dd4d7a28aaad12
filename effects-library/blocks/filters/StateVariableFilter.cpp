#include "effects-library/blocks/filters/StateVariableFilter.h"

#include <numbers>

namespace Nimb::T7M {

void kvStateVariableFilter::reset() {
    mode = 1;
    limiter = kLimiterAtRest;
    stages = {};
}

void kvStateVariableFilter::setCutoffAndResonance(float cutoff, float resonance) {
    const float angle = cutoff * std::numbers::pi_v<float>;
    frequency = angle < 2.5f ? angle - 0.0416f * angle * angle * angle : angle - 0.65f;

    const float openness = 1.0f - std::clamp(resonance, 0.0f, 1.0f);
    const float bend = mode == 0 ? 4.4f : 3.2f;
    damping = (bend - (bend - 1.0f) * openness) * 1.5f * openness * openness * openness;
    if (damping < 0.2f)
        restrainResonance();
    keepStable();

    frequency2 = frequency;
    if (mode <= 2 && damping > 1.0f)
        frequency2 *= mode == 0 ? 2.1f - 1.1f * damping : 1.5f - 0.5f * damping;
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
    const float excess = 0.05f * highestEnergy - 0.05f;
    limiter = excess > limiter ? std::min(excess, 1.0f) : limiter + (excess - limiter) * 0.2f;
    damping = std::max(damping, limiter);
}

/// The more damping, the lower the highest stable cutoff. Gives up damping first, and then cutoff.
void kvStateVariableFilter::keepStable() {
    const auto highestFrequency = [this] { return 1.95f - 0.8f * damping; };
    if (frequency <= highestFrequency())
        return;
    const float dampingAtTop = mode <= 1 ? 0.72f : 0.25f;
    damping += (dampingAtTop - damping) * std::min(1.0f, frequency - highestFrequency());
    frequency = std::min(frequency, highestFrequency());
}

} // namespace Nimb::T7M
