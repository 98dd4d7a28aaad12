#include "engine/effects/reverb/ReverbEngine.h"

#include "dsp/filters/BiquadFilter.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr ReverbFrame kSpreadFractions{0.0f,        1.0f,        0.8380633f, 0.38564074f,
                                       0.70508415f, 0.24431135f, 0.5574839f, 0.15477626f};
/// One over the root of eight, with which the Hadamard mix keeps the energy.
constexpr float kMixGain = 0.35355338f;
constexpr float kEarlyWeight = 0.17782794f;
constexpr float kLateWeight = 0.25118864f;
constexpr float kCutQ = 0.70710677f;
/// The bands of the decay filters meet at these, and the bass and the middle decay alike.
constexpr float kLowCrossoverHz = 250.0f;
constexpr float kHighCrossoverHz = 5000.0f;
constexpr float kLowRatio = 1.0f;
constexpr float kMidRatio = 1.0f;
/// The treble shelf goes no deeper than this below the middle. Deeper, its pole lies so near 1 that the rounding of
/// the coefficients leaves an offset in the tail: from 140 dB on at 192 kHz (143 dB at 48 kHz), one that a decay cut
/// short still holds above -180 dB two seconds later, and from 141.8 dB on at 384 kHz (158 dB at 192 kHz) one that
/// never dies away, or grows.
constexpr float kDeepestShelfDb = 139.5f;
/// A tail falls by 60 dB over its decay time: per millisecond of a second's decay, this much in energy (tenths of
/// a decade) and this much in decibels.
constexpr float kEnergyDecadesPerMsSecond = -0.006f;
constexpr float kDecayDbPerMsSecond = -0.06f;
/// The early reflections spread over 20 to 40 ms.
constexpr float kEarliestReflectionMs = 20.0f;
constexpr float kLatestReflectionMs = 40.0f;
/// The network's lines start at 10 ms; Density spreads the longest over 30 to 100 percent of 250 ms, less those 10.
constexpr float kShortestLineMs = 10.0f;
constexpr float kDensitySpan = 0.7f;
constexpr float kLeastDensity = 0.3f;
constexpr float kLongestLineMs = 250.0f;
/// The diffuser's longest line, 50 to 120 ms less 40: at most 80 ms.
constexpr float kDiffuserSpanMs = 70.0f;
constexpr float kDiffuserBaseMs = 50.0f;
constexpr float kDiffuserOffsetMs = 40.0f;
/// The cut filters start open: the low cut at 20 Hz, the high cut at 20 kHz.
constexpr float kOpenLowCutHz = 20.0f;
constexpr float kOpenHiCutHz = 20000.0f;

ReverbFrame spreadDelayTimes(float shortestMs, float longestMs) {
    ReverbFrame times{};
    for (std::size_t line = 0; line < kReverbLines; ++line)
        times[line] = clampTo(shortestMs + (longestMs - shortestMs) * kSpreadFractions[line], shortestMs, longestMs);
    return times;
}

// Each line is scaled as it is read: a loop over the frame first would be vectorised, and the vector loaded from the
// eight scalars that the taps have just stored costs more than the products themselves.
ReverbFrame mixHadamard8(const ReverbFrame& unscaled) {
    const auto butterflies = [&](std::size_t first) {
        const float a = unscaled[first] * kMixGain, b = unscaled[first + 1] * kMixGain;
        const float c = unscaled[first + 2] * kMixGain, d = unscaled[first + 3] * kMixGain;
        const float sumLow = a + b, differenceLow = a - b;
        const float sumHigh = c + d, differenceHigh = c - d;
        return std::array{sumLow + sumHigh, differenceLow + differenceHigh, sumLow - sumHigh,
                          differenceLow - differenceHigh};
    };
    const auto [a, b, c, d] = butterflies(0);
    const auto [e, f, g, h] = butterflies(4);
    return {d - h, a - e, c + g, c - g, b - f, b + f, a + e, d + h};
}

Stereo sumTaps(const ReverbFrame& taps) {
    return {taps[0] + taps[3] + taps[5] + taps[6], taps[1] + taps[2] + taps[4] + taps[7]};
}

} // namespace

void ReverbCut::setSampleRate(float rate) {
    reset();
    sampleRate = rate;
    inverseSampleRate = 1.0f / rate;
    setFrequency(frequency);
}

void ReverbCut::setFrequency(float frequencyHz) {
    frequency = clampTo(frequencyHz, 0.0f, kMaxCutoffRatio * sampleRate);
    design();
}

void ReverbCut::design() {
    const float warped = fastTan(frequency * inverseSampleRate);
    const float band = warped / kCutQ;
    const float low = warped * warped;
    const float norm = 1.0f / (1.0f + band + low);
    if (highPass) {
        b0 = norm;
        b1 = -2.0f * norm;
        b2 = norm;
    } else {
        b0 = low * norm;
        b1 = 2.0f * b0;
        b2 = b0;
    }
    a1 = 2.0f * (low - 1.0f) * norm;
    a2 = (1.0f - band + low) * norm;
}

void ReverbDecayFilters::design(std::size_t line, float lowGainDb, float midGainDb, float highGainDb, float warpedLow,
                                float warpedHigh) {
    // Each shelf has its zero and its pole as far above as below its crossover; the section is scaled so that the
    // treble passes at its own gain.
    const float lowShelf = dbToLinear(lowGainDb - midGainDb);
    const float lowCorner = warpedLow / std::sqrt(lowShelf);
    const float lowZero = (lowCorner * lowShelf - 1.0f) / (lowCorner * lowShelf + 1.0f);
    const float lowPole = (lowCorner - 1.0f) / (lowCorner + 1.0f);
    const float highShelf = dbToLinear(midGainDb - highGainDb);
    const float highCorner = warpedHigh / std::sqrt(highShelf);
    const float highZero = (highCorner * highShelf - 1.0f) / (highCorner * highShelf + 1.0f);
    const float highPole = (highCorner - 1.0f) / (highCorner + 1.0f);
    const float gain = dbToLinear(highGainDb) * (highCorner * highShelf + 1.0f) / (highCorner + 1.0f) *
                       (lowCorner * lowShelf + 1.0f) / (lowCorner + 1.0f);
    b0[line] = gain;
    b1[line] = gain * (lowZero + highZero);
    b2[line] = gain * lowZero * highZero;
    a1[line] = lowPole + highPole;
    a2[line] = lowPole * highPole;
}

bool ReverbDecayFilters::isFinite() const {
    float sum = 0.0f;
    for (std::size_t line = 0; line < kReverbLines; ++line)
        sum += std::abs(z1[line]) + std::abs(z2[line]);
    return std::isfinite(sum);
}

void FeedbackNetwork::setSampleRate(float rate) {
    sampleRate = rate;
    inverseSampleRate = 1.0f / rate;
    lines.setSampleRate(rate);
    updateDecay();
}

void FeedbackNetwork::setLineDelays(const ReverbFrame& delaysMs) {
    lines.setDelaysMs(delaysMs);
    updateDecay();
}

void FeedbackNetwork::setDecayTime(float seconds) {
    decaySeconds = seconds;
    updateDecay();
}

void FeedbackNetwork::setHighRatio(float ratio) {
    highRatio = ratio;
    updateDecay();
}

void FeedbackNetwork::clear() {
    lines.clear();
    filters.reset();
    circulating = {};
}

// The bass decays as fast as the middle, so the lower shelf is flat; it is designed all the same, and its pole and
// zero cancel only as far as the rounding lets them.
void FeedbackNetwork::updateDecay() {
    const float highestCrossover = kMaxCutoffRatio * sampleRate;
    const float warpedLow = fastTan(inverseSampleRate * clampTo(kLowCrossoverHz, 0.0f, highestCrossover));
    const float warpedHigh = fastTan(inverseSampleRate * clampTo(kHighCrossoverHz, 0.0f, highestCrossover));
    const float energyPerMs = std::pow(10.0f, kEnergyDecadesPerMsSecond / decaySeconds);
    float keptEnergy = 0.0f;
    for (std::size_t line = 0; line < kReverbLines; ++line) {
        const float delayMs = lines.getDelaysMs()[line];
        const float passDb = delayMs * kDecayDbPerMsSecond / decaySeconds;
        const float midGainDb = passDb / kMidRatio;
        const float highGainDb = std::max(passDb / highRatio, midGainDb - kDeepestShelfDb);
        filters.design(line, passDb / kLowRatio, midGainDb, highGainDb, warpedLow, warpedHigh);
        keptEnergy += std::pow(energyPerMs, delayMs);
    }
    // Makes the tail equally loud for every decay time.
    inputGain = std::sqrt(kReverbLines / keptEnergy - 1.0f);
}

bool FeedbackNetwork::isFinite() const {
    float sum = 0.0f;
    for (std::size_t line = 0; line < kReverbLines; ++line)
        sum += std::abs(circulating[line]);
    return std::isfinite(sum) && filters.isFinite();
}

ReverbFrame FeedbackNetwork::tick(const ReverbFrame& input) {
    const ReverbFrame output = filters.process(circulating);
    ReverbFrame fed;
    for (std::size_t line = 0; line < kReverbLines; ++line)
        fed[line] = inputGain * input[line] + output[line];
    circulating = lines.tick(mixHadamard8(fed));
    return output;
}

ReverbEngine::ReverbEngine() {
    earlyLines.setDelaysMs(spreadDelayTimes(kEarliestReflectionMs, kLatestReflectionMs));
    setDiffuserSize(0.5f);
    setDensity(0.5f);
    setLowCut(kOpenLowCutHz);
    setHiCut(kOpenHiCutHz);
}

void ReverbEngine::setSampleRate(float rate) {
    lowCut.setSampleRate(rate);
    hiCut.setSampleRate(rate);
    preDelay.setSampleRate(rate);
    earlyLines.setSampleRate(rate);
    diffuserLines.setSampleRate(rate);
    network.setSampleRate(rate);
}

void ReverbEngine::setDensity(float amount) {
    network.setLineDelays(
        spreadDelayTimes(kShortestLineMs, (amount * kDensitySpan + kLeastDensity) * kLongestLineMs - kShortestLineMs));
}

void ReverbEngine::setDiffuserSize(float amount) {
    // Up to 80 ms less 40, in that order: the rounding of the sum decides a frame here and there.
    diffuserLines.setDelaysMs(spreadDelayTimes(0.0f, amount * kDiffuserSpanMs + kDiffuserBaseMs - kDiffuserOffsetMs));
}

void ReverbEngine::setLowCut(float frequencyHz) {
    lowCut.setFrequency(frequencyHz);
}

void ReverbEngine::setHiCut(float frequencyHz) {
    hiCut.setFrequency(frequencyHz);
}

void ReverbEngine::clear() {
    lowCut.reset();
    hiCut.reset();
    preDelay.clear();
    earlyLines.clear();
    diffuserLines.clear();
    network.clear();
}

// The cut filters hold a bad input for good as well, and the lines that follow them until it reaches the loop.
bool ReverbEngine::isFinite() const {
    return lowCut.isFinite() && hiCut.isFinite() && network.isFinite();
}

Stereo ReverbEngine::reverberate(float input) {
    const auto [delayed] = preDelay.tick(hiCut.process(lowCut.process(input)));
    const ReverbFrame early = earlyLines.tick(delayed);
    const ReverbFrame diffused = diffuserLines.tick(mixHadamard8(early));
    const ReverbFrame late = network.tick(diffused);
    return sumTaps(early) * kEarlyWeight + sumTaps(diffused) * kLateWeight + sumTaps(late) * kLateWeight;
}

// Flattened, so that the frames pass from stage to stage in registers.
[[gnu::flatten]] void ReverbEngine::process(float** inputs, float** outputs, int offset, int count, float wetGain) {
    const float dryGain = 1.0f - wetGain;
    mapStereo(inputs, outputs, offset, count,
              [&](Stereo dry) { return reverberate(dry.left() + dry.right()) * wetGain + dry * dryGain; });
    if (!isFinite())
        clear();
}

} // namespace Mvn
