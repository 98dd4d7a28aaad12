#include "effects-library/dynamics/Maximizer.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/SharedTypes.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kThresholdType(-40.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeFloat kCeilingType(-20.0f, 0.0f, "dB FS", "%.1f");
const kvParameterTypeFloat kLimiterDriveType(-12.0f, 36.0f, "dB", "%.1f");
const kvParameterTypeFloat kLimiterCeilingType(-24.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeSquared kLookAheadType(0.0f, 20.0f, "ms", "%.1f");
const kvParameterTypeExp kReleaseType(0.01f, 10.0f, "s");
const kvParameterTypeString kKneeType("Hard|Soft");
const kvParameterTypeExp kLowMonoType(10.0f, 1000.0f, "Hz");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Threshold", .type = &kThresholdType, .defaultValue = 0.5f},
    {.id = "Ceiling", .type = &kCeilingType, .defaultValue = 0.75f},
    {.id = "LookAhead", .type = &kLookAheadType, .defaultValue = 0.0f},
    {.id = "Release", .type = &kReleaseType, .defaultValue = 0.5f},
    {.id = "Knee", .type = &kKneeType, .defaultValue = 0.0f},
    {.id = "LowMono", .name = "LF Mono", .type = &kLowMonoType, .defaultValue = 0.0f},
};
static_assert(std::size(kParameters) == Maximizer::kParameterCount);

/// The share of a gain reduction that is reached after each chunk.
constexpr float kAttackCurve[] = {0.0553935878f, 0.198250741f, 0.393586069f, 0.60641402f,
                                  0.801749229f,  0.944606423f, 1.0f};
constexpr float kLineSeconds = 0.022f;
/// Look Ahead's top, reached with the square of its position, as its type shows it in milliseconds.
constexpr float kLongestLookAheadSeconds = 0.02f;
constexpr float kFixedLookAhead = 0.35f;
constexpr float kDelayFadeStep = 0.001f;

/// Without look-ahead each peak is spread backwards with a time constant of e^-8.4 s, about a quarter of a millisecond.
constexpr float kFastPeakLogRate = 8.4f;
/// Below this Look Ahead (0.2 ms) the gain is worked out within each block, without chunks.
constexpr float kFastModeBelow = 0.1f;
/// The release's time constant, as e^-logRate seconds: from e^-4.5 (11 ms) down to a second.
constexpr float kReleaseLogRateAtFastest = 4.5f;
constexpr float kReleaseLogRateRange = 4.5f;
/// At the bottom of Low Mono the side keeps all but 1 Hz and below.
constexpr float kLowMonoOffBelow = 0.01f;
constexpr float kLowMonoOffHz = 1.0f;
/// The ceiling's tenth of a decibel below what it shows, in decibels on the limiter's scale and as a level on its own.
constexpr float kLimiterCeilingMarginDb = 0.1f;
constexpr float kCeilingMarginLevel = 0.99f;
/// Natural logarithms of a hundred and of a tenth: the drive spans two decades of level, the ceiling one.
constexpr float kDriveNepers = 4.60517f;
constexpr float kCeilingNepers = -2.3026f;

} // namespace

inline float Maximizer::SideFilter::process(float side) {
    low += (side + kAntiDenormal - low) * coefficient;
    const float high = side - (band + low);
    band += coefficient * high;
    return high;
}

void Maximizer::GainRamp::planChunk(float neededGain, int chunkFrames) {
    const float change = neededGain - 1.0f;
    for (int chunk = 0; chunk < kChunks - 1; ++chunk)
        plan[chunk] = std::min(plan[chunk + 1], change * kAttackCurve[chunk]);
    plan.back() = change;
    step = (plan.front() + 1.0f - gain) / static_cast<float>(chunkFrames);
    chunkPeak = 0.0f;
    framesInChunk = 0;
}

inline void Maximizer::DelayFade::advance(int latency) {
    position += kDelayFadeStep;
    if (position >= 1.0f)
        *this = {toFrames, latency, position - 1.0f};
}

Maximizer::Maximizer(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Maximizer::prepare() {
    const int lineFrames = host->maxBlockSize + static_cast<int>(kLineSeconds * sampleRate);
    leftLine.resize(lineFrames);
    rightLine.resize(lineFrames);
    gains.resize(host->maxBlockSize);
    meters.prepare(sampleRate);
    tailLength = meters.windowFrames();

    sideFilter = {};
    ramp = {};
    previousSum = 0.0f;
    peakDecay = coefficientForLogRate(kFastPeakLogRate, sampleRate);
    reapplyParameters();
    delay = {latency, latency};
    comeToRest();
}

void Maximizer::comeToRest() {
    snapRamps(drive, ceiling);
    armedRelease = releaseCoefficient;
    gain = 1.0f;
    meters.resetHolds();
    gainMeter.reset();
}

void Maximizer::applyParameter(int index, float value) {
    switch (index) {
    case kThreshold:
    case kCeiling:
        applyLevels();
        break;
    case kLookAhead: {
        // From the position itself: through the milliseconds, some positions would round up to a chunk more.
        const auto frames = static_cast<int>(kLongestLookAheadSeconds * sampleRate * (value * value));
        latency = GainRamp::kChunks * std::max(frames / GainRamp::kChunks, 1);
        fastMode = value < kFastModeBelow;
        break;
    }
    case kRelease:
        releaseCoefficient = coefficientForLogRate(kReleaseLogRateAtFastest - kReleaseLogRateRange * value, sampleRate);
        break;
    case kKnee:
        knee = kKneeType.toPlain(value);
        break;
    case kLowMono:
        sideFilter.coefficient =
            onePoleCoefficientOverRate(value < kLowMonoOffBelow ? kLowMonoOffHz : kLowMonoType.toPlain(value));
        break;
    }
}

/// Either way the ceiling lies a tenth of a decibel below what it shows.
void Maximizer::applyLevels() {
    if (limiterScale) {
        drive.target = decibelsToLevel(kLimiterDriveType.toPlain(getParameter(kThreshold)));
        ceiling.target = decibelsToLevel(kLimiterCeilingType.toPlain(getParameter(kCeiling)) - kLimiterCeilingMarginDb);
    } else {
        drive.target = std::exp((1.0f - getParameter(kThreshold)) * kDriveNepers);
        ceiling.target = std::exp((1.0f - getParameter(kCeiling)) * kCeilingNepers) * kCeilingMarginLevel;
    }
}

void Maximizer::writeInput(const StereoBlock& block) {
    // On its own scale the maximizer adds 6 dB to the drive. Presets were levelled with that.
    const float matrixGain = limiterScale ? 0.5f : 1.0f;
    for (int frame = 0; frame < block.frames; ++frame) {
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        const float inputGain = drive.next();
        const float meterGain = limiterScale ? inputGain : 1.0f;
        meters.trackInput(left * meterGain, right * meterGain);
        const float drivenLeft = left * inputGain;
        const float drivenRight = right * inputGain;
        const float sum = drivenLeft + drivenRight;
        const float side = sideFilter.process(drivenLeft - drivenRight);
        leftLine.push((sum + side) * matrixGain);
        rightLine.push((sum - side) * matrixGain);
    }
}

/// Looks ahead within the block only: each peak is spread backwards, and the gain drops to meet it at once.
void Maximizer::computeFastGains(int frames) {
    float peak = 0.0f;
    for (int age = 0; age < frames; ++age) {
        peak = std::max(peakAt(age), peak + (kAntiDenormal - peak) * peakDecay);
        gains[frames - 1 - age] = gainForPeak(peak);
    }
    for (int frame = 0; frame < frames; ++frame) {
        ramp.gain = gains[frame];
        if (ramp.gain < gain) {
            gain = ramp.gain;
            armedRelease = releaseCoefficient;
        } else {
            gain += (ramp.gain - gain) * armedRelease;
        }
        gainMeter.trackLowest(gain);
        gains[frame] = gain;
    }
}

void Maximizer::computeRampedGains(int frames) {
    const int chunkFrames = latency / GainRamp::kChunks;
    for (int frame = 0; frame < frames; ++frame) {
        const int age = frames - 1 - frame;
        const float sum = leftLine[age] + rightLine[age];
        if (sum * previousSum < 0.0f)
            armedRelease = releaseCoefficient;
        previousSum = sum;

        ramp.chunkPeak = std::max(ramp.chunkPeak, peakAt(age));
        if (++ramp.framesInChunk >= chunkFrames) {
            ramp.planChunk(gainForPeak(ramp.chunkPeak), chunkFrames);
            gainMeter.trackLowest(gain);
        }
        ramp.gain += ramp.step;
        if (gain > ramp.gain) {
            gain = ramp.gain;
            armedRelease = 0.0f;
        } else {
            gain += (ramp.gain - gain) * armedRelease;
        }
        gains[frame] = gain;
    }
}

void Maximizer::readOutput(const StereoBlock& block) {
    for (int frame = 0; frame < block.frames; ++frame) {
        const int age = block.frames - 1 - frame;
        const auto read = [&](const Ring& line) {
            return Fendrel::Dsp::blend(line[age + delay.fromFrames], line[age + delay.toFrames], delay.position);
        };
        const float left = read(leftLine);
        const float right = read(rightLine);
        delay.advance(latency);

        // The release may have begun while a peak was still in the line, and the ceiling must hold all the same. Only
        // the ceiling: below it the soft knee keeps the gain it has.
        const float highestGain = 1.0f / std::max({std::abs(left), std::abs(right), 1.0f});
        const float totalGain = std::min(gains[frame], highestGain) * ceiling.next();
        block.outLeft[frame] = left * totalGain;
        block.outRight[frame] = right * totalGain;
        meters.trackOutput(left * totalGain, right * totalGain);
    }
}

void Maximizer::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        comeToRest();
        return;
    }

    beginRamps(drive, ceiling);
    writeInput(block);
    if (fastMode)
        computeFastGains(block.frames);
    else
        computeRampedGains(block.frames);
    readOutput(block);
}

void Maximizer::fixLatency() {
    if (!latencyFixed)
        setParameter(kLookAhead, kFixedLookAhead);
    latencyFixed = true;
}

bool Maximizer::handleCommand(int code, const void* /*data*/, int /*size*/) {
    if (code == kFixLatencyCommand) {
        fixLatency();
    } else if (code == kLimiterCommand && !limiterScale) {
        limiterScale = true;
        setParameterType(kThreshold, kLimiterDriveType);
        setParameterType(kCeiling, kLimiterCeilingType);
        // On the limiter's scale it starts with no drive and its ceiling at 0 dB.
        setParameter(kThreshold, kLimiterDriveType.toPosition(0.0f));
        setParameter(kCeiling, kLimiterCeilingType.toPosition(0.0f));
    }
    return code == kFixLatencyCommand || code == kLimiterCommand;
}

kvData Maximizer::getData(int code) {
    if (code == kLatencyQuery) {
        fixLatency();
        return kvData::of(latency);
    }
    const auto meter = code == kGainReductionQuery ? gainMeter.readReduction() : meters.read(code);
    return meter ? answer(*meter) : kvData{};
}

} // namespace Nimb::T7M
