#include "effects-library/reverbs/animated/Dynamics.h"

namespace Nimb::T7M::AnimatedReverbSections {
namespace {

constexpr float kFullDriveDb = 60.0f;

/// Gives back the level that this much drive costs, except for up to 6 dB.
float makeUpFor(float driveDb) {
    const float loss = 1.0f - decibelsToLevel(-std::max(driveDb, 0.0f));
    return 1.0f / (1.0f - loss * loss);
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
    riderAttack = coefficientForLogRate(5.0f, 1.0f / host->sampleRate);
    riderRelease = coefficientForLogRate(4.2f, 1.0f / host->sampleRate);
    riderEnvelope = 0.0f;
}

void Dynamics::configure(Routing newRouting, float depth) {
    routing = newRouting;
    const float driveDb = kFullDriveDb * depth;
    outputGain = decibelsToLevel(-driveDb);
    inputGain = 1.0f / outputGain;
    makeUp.target =
        routing == Routing::sidechain ? std::min(12.0f, makeUpFor(driveDb - 12.0f)) : makeUpFor(driveDb - 8.0f);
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
    return riderEnvelope > 0.5f ? 0.5f / riderEnvelope : 1.0f;
}

} // namespace Nimb::T7M::AnimatedReverbSections
