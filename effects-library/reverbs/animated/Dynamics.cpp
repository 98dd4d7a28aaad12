#include "effects-library/reverbs/animated/Dynamics.h"

namespace Nimb::T7M::AnimatedReverbSections {
namespace {

constexpr float kFullDriveDb = 60.0f;
/// The drive that the make-up leaves unpaid: more when the key ducks the signal than when the limiter squeezes it.
constexpr float kSidechainUnpaidDb = 12.0f;
constexpr float kLimiterUnpaidDb = 8.0f;
/// The most that the make-up lifts a ducked signal, as a gain.
constexpr float kSidechainMostMakeUp = 12.0f;
/// The rider holds the ducked signal's peaks at half of full scale, with an attack of about 7 ms (e^5 per second)
/// and a release of about 15 ms (e^4.2 per second).
constexpr float kRideCeiling = 0.5f;
constexpr float kRiderAttackLogRate = 5.0f;
constexpr float kRiderReleaseLogRate = 4.2f;

/// Gives back most of the level that an output gain of `outputDb` (0 or below) takes beyond `unpaidDb`.
float makeUpFor(float outputDb, float unpaidDb) {
    if (outputDb + unpaidDb >= 0.0f)
        return 1.0f;
    const float rest = 1.0f - decibelsOverTwentyToLevel(outputDb + unpaidDb);
    return 1.0f / (1.0f - rest * rest);
}

} // namespace

void Dynamics::prepare(const T7HostInfo* host) {
    limiter.init(host);
    const auto set = [this](Compressor::Parameter parameter, float plain) {
        limiter.setParameter(parameter, Compressor::positionOf(parameter, plain));
    };
    set(Compressor::kRatio, 100.0f);
    set(Compressor::kOutput, 0.0f);
    set(Compressor::kThreshold, 0.0f);
    set(Compressor::kKnee, -60.0f);
    riderAttack = coefficientForLogRate(kRiderAttackLogRate, host->sampleRate);
    riderRelease = coefficientForLogRate(kRiderReleaseLogRate, host->sampleRate);
    riderEnvelope = 0.0f;
}

void Dynamics::configure(Routing newRouting, float depth) {
    routing = newRouting;
    // The limiter sees the signal raised by the drive, and the output takes it back down.
    const float outputDb = depth * -kFullDriveDb;
    outputGain = decibelsOverTwentyToLevel(outputDb);
    inputGain = 1.0f / outputGain;
    makeUp.target = routing == Routing::sidechain
                        ? std::min(kSidechainMostMakeUp, makeUpFor(outputDb, kSidechainUnpaidDb))
                        : makeUpFor(outputDb, kLimiterUnpaidDb);
}

void Dynamics::compress(StereoSpan signal, float rampFactor) {
    makeUp.beginBlock(rampFactor);
    for (int frame = 0; frame < signal.frames; ++frame) {
        float left = signal.left[frame] * inputGain;
        float right = signal.right[frame] * inputGain;
        limiter.processStereoSample(left, right);
        signal.set(frame, Stereo(left, right) * (outputGain * makeUp.next()));
    }
}

void Dynamics::duck(StereoSpan signal, const float* keyLeft, const float* keyRight, float rampFactor) {
    makeUp.beginBlock(rampFactor);
    for (int frame = 0; frame < signal.frames; ++frame) {
        limiter.processStereoSampleKeyed(signal.left[frame], signal.right[frame], keyLeft[frame] * inputGain,
                                         keyRight[frame] * inputGain);
        const Stereo ducked = signal[frame] * makeUp.next();
        signal.set(frame, ducked * rideLevel(std::max(std::abs(ducked.left()), std::abs(ducked.right()))));
    }
}

float Dynamics::rideLevel(float peak) {
    riderEnvelope += (peak - riderEnvelope) * (peak > riderEnvelope ? riderAttack : riderRelease);
    return riderEnvelope > kRideCeiling ? kRideCeiling / riderEnvelope : 1.0f;
}

} // namespace Nimb::T7M::AnimatedReverbSections
