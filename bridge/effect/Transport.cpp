/*
 * Copies the play head's position into the time record of VST 2.4. `prepare` sets the defaults,
 * and `update` overwrites what the position states. Musical values that are missing lose their
 * flag but keep their last number, because the record carries over from one block to the next.
 */
#include "bridge/effect/Transport.h"

namespace Bridge {
namespace {

/// The numbers that VST 2.4 gives to the kinds of time code.
struct TimeCodeNumbers {
    int baseRate = 0;
    std::int32_t plain = 0;
    std::int32_t pulledDown = 0;
    /// What dropping frames adds to either.
    std::int32_t dropOffset = 0;
};

// A base rate of 30, pulled down and with dropped frames, gives 2 + 2 = 4; plain 30 gives 3.
constexpr std::array<TimeCodeNumbers, 4> kTimeCodes{{{24, 0, 10, 0}, {25, 1, 11, 0}, {30, 3, 2, 2}, {60, 13, 12, 0}}};

std::int32_t subframesAt(double seconds, double framesPerSecond) {
    constexpr double kSubframesPerFrame = 80.0;
    // The cast below truncates, so the 0.5 rounds a positive time to the nearest subframe: 2
    // seconds at 25 frames give 4000.
    const double subframes = seconds * kSubframesPerFrame * framesPerSecond + 0.5;
    // A value that does not fit, or NaN, gives 0, since converting it would be undefined.
    return std::abs(subframes) < std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(subframes) : 0;
}

} // namespace

void Transport::prepare(double sampleRate) {
    time.tempo = 120.0;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.sampleRate = sampleRate;
    time.samplePos = 0.0;
    // Drops the validity marks of an earlier run; tempo and signature are unmarked defaults until
    // a position brings them.
    time.flags = kVstNanosValid | kVstAutomationReading | kVstAutomationWriting;
}

void Transport::update(const juce::AudioPlayHead* playHead) {
    // Without a position the record stays as it was, apart from the clock below.
    if (const auto position = playHead != nullptr ? playHead->getPosition() : juce::nullopt) {
        if (const auto samples = position->getTimeInSamples())
            time.samplePos = static_cast<double>(*samples);
        setFlag(kVstNanosValid, position->getHostTimeNs().hasValue());
        readMusicalTime(*position);
        readPlayState(*position);
        readTimeCode(*position);
    }
    constexpr double kNanosecondsPerMs = 1e6;
    time.nanoSeconds = juce::Time::getMillisecondCounter() * kNanosecondsPerMs;
}

void Transport::readMusicalTime(const Position& position) {
    const auto take = [this](double& field, std::int32_t flag, juce::Optional<double> value) {
        if (setFlag(flag, value.hasValue()))
            field = *value;
    };
    take(time.ppqPos, kVstPpqPosValid, position.getPpqPosition());
    take(time.barStartPos, kVstBarsValid, position.getPpqPositionOfLastBarStart());
    take(time.tempo, kVstTempoValid, position.getBpm());

    if (const auto signature = position.getTimeSignature(); setFlag(kVstTimeSigValid, signature.hasValue())) {
        time.timeSigNumerator = signature->numerator;
        time.timeSigDenominator = signature->denominator;
    }
    if (const auto loop = position.getLoopPoints(); setFlag(kVstCyclePosValid, loop.hasValue())) {
        time.cycleStartPos = loop->ppqStart;
        time.cycleEndPos = loop->ppqEnd;
    }
}

void Transport::readPlayState(const Position& position) {
    // The old flags still hold the last change mark, so it lasts one block: starting sets it, and
    // the next block, with nothing altered, clears it. Looping is set after the comparison and
    // does not count as a change.
    const std::int32_t before = time.flags;
    setFlag(kVstTransportPlaying, position.getIsPlaying());
    setFlag(kVstTransportRecording, position.getIsRecording());
    setFlag(kVstTransportChanged, time.flags != before);
    setFlag(kVstTransportCycleActive, position.getIsLooping());
}

void Transport::readTimeCode(const Position& position) {
    // With no frame rate, the fallback's rate of 0 finds no row, so the offset and the rate number
    // are both 0.
    const auto rate = position.getFrameRate().orFallback(juce::AudioPlayHead::FrameRate());
    time.smpteOffset = subframesAt(position.getTimeInSeconds().orFallback(0.0), rate.getEffectiveRate());
    time.smpteFrameRate = 0;

    const auto code = std::ranges::find(kTimeCodes, rate.getBaseRate(), &TimeCodeNumbers::baseRate);
    if (code == kTimeCodes.end())
        return;
    time.smpteFrameRate = (rate.isPullDown() ? code->pulledDown : code->plain) + (rate.isDrop() ? code->dropOffset : 0);
    setFlag(kVstSmpteValid, true);
}

// Hands `isSet` back so that a caller can set the flag and test for the value in one condition.
bool Transport::setFlag(std::int32_t flag, bool isSet) {
    time.flags = isSet ? time.flags | flag : time.flags & ~flag;
    return isSet;
}

} // namespace Bridge
