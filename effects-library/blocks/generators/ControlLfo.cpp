#include "effects-library/blocks/generators/ControlLfo.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/framework/SharedTypes.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

/// The drawn waves run twice as fast as the rate says, so that each cycle draws two values.
constexpr float kDrawnWaveSpeedUp = 2.0f;
/// A beat-locked phase this far behind the running one means that the song has just ended a cycle.
constexpr float kCycleEndedDistance = 0.9f;

} // namespace

const kvParameterType& ControlLfo::rateType(bool synced) {
    return typeForSync(synced, kvTypeLfoDivision, kvTypeLfoRate);
}

void ControlLfo::configure(Settings newSettings, int tickFrames, float inverseSampleRate, double beatsPerSample) {
    settings = newSettings;
    const float cyclesPerFrame =
        settings.synced ? static_cast<float>(beatsPerSample * kvTypeLfoDivision.cyclesPerBeat(settings.rate))
                        : kvTypeLfoRate.toPlain(settings.rate) * inverseSampleRate;
    increment = static_cast<float>(tickFrames) * cyclesPerFrame;
    if (settings.wave >= Wave::morse)
        increment *= kDrawnWaveSpeedUp;
}

void ControlLfo::lockToBeat(double beatPosition) {
    if (!settings.synced || settings.wave == Wave::random)
        return;
    const double cycles = beatPosition * kvTypeLfoDivision.cyclesPerBeat(settings.rate);
    const auto locked = static_cast<float>(cycles - std::floor(cycles));
    // A cycle that the song has just ended is left for the next tick to end, so that it draws a new value.
    phase = locked < phase - kCycleEndedDistance ? locked + 1.0f : locked;
}

void ControlLfo::skip(int ticks) {
    if (!settings.synced)
        phase = std::fmod(static_cast<float>(ticks) * increment + phase, 1.0f);
}

float ControlLfo::tick() {
    phase += increment;
    if (phase > 1.0f) {
        phase -= std::floor(phase);
        drawnBefore = drawn;
        drawn = kvRandom::unipolar();
    }
    return valueAtPhase();
}

float ControlLfo::valueAtPhase() const {
    const bool firstHalf = phase < 0.5f;
    switch (settings.wave) {
    case Wave::sine: {
        const float fromVertex = phase - (firstHalf ? 0.25f : 0.75f);
        const float parabola = 8.0f * fromVertex * fromVertex;
        return firstHalf ? 1.0f - parabola : parabola;
    }
    case Wave::triangle:
        return firstHalf ? 2.0f * phase : 2.0f - 2.0f * phase;
    case Wave::saw:
        return phase;
    case Wave::square:
        return firstHalf ? 1.0f : 0.0f;
    case Wave::morse:
        return drawn > 0.5f ? 1.0f : 0.0f;
    case Wave::sampleAndHold:
        return drawn;
    case Wave::random:
        break;
    }
    return drawn + (1.0f - phase) * (drawnBefore - drawn);
}

} // namespace Nimb::T7M
