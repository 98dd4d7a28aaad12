// The words in which a host and an effect talk: block flags, change flags, commands and data queries.
#pragma once

#include <cstring>
#include <optional>

namespace Nimb::T7M {

/// The first character is the most significant byte. Usable as a `case` label.
constexpr int fourCharCode(const char (&text)[5]) {
    return text[0] << 24 | text[1] << 16 | text[2] << 8 | text[3];
}

/// Bits of the flag word of `process`.
enum kvProcessFlags {
    /// Set by the caller: the block's input carries no signal.
    kvProcessInputSilent = 1,
    /// Set by the effect: its tail has died out and it did not write the outputs.
    kvProcessTailDone = 2,
    /// Set by the caller. Only an object that does no processing of its own honours it.
    kvProcessClearOutputs = 4,
};

/// The flag of `hostChanged` that reports a new tempo.
constexpr int kvHostTempoChanged = 32;

/// The control hint of a parameter that an editor shows as a button.
constexpr int kButtonHint = fourCharCode("butn");

// The four-character commands of `handleCommand`. Each effect that understands one says in its header what it does
// there; an effect answers false for the others.

/// Ends a long tail soon: lowers a feedback or a decay that would ring for ever, and leaves the stored parameters.
constexpr int kTameTailCommand = fourCharCode("T7zz");
/// Moves one parameter to the setting that a send slot wants: the reverbs go fully wet, now and by default for every
/// instance; the dynamic delay switches Sync off; the fuzz wah selects its envelope mode.
constexpr int kSendSettingCommand = fourCharCode("PTCC");
/// The pitch shifter takes the long grains that suit a reverb's input, and ignores its Mode.
constexpr int kReverbModeCommand = fourCharCode("revb");
/// The pitch shifter's Mode counts again, from the next time that it is set.
constexpr int kNormalModeCommand = fourCharCode("nrvb");
/// The Dattorro plate lowers its wet level to that of the other plates, for good.
constexpr int kPlateGainCommand = fourCharCode("gain");
/// The double vibrato's flutter rate takes a wider range and a squared law, from its next change on.
constexpr int kWideFlutterCommand = fourCharCode("exfr");
/// The maximizer sets its look-ahead to 2.45 ms, the first time only.
constexpr int kFixLatencyCommand = fourCharCode("LAH5");
/// The maximizer's Threshold becomes an input gain in dB, and both it and Ceiling take the ranges of a plain limiter.
constexpr int kLimiterCommand = fourCharCode("limt");
/// The vinyl noise raises its trigger threshold for a moment, so that a change further up does not start the noise.
constexpr int kDesensitiseCommand = fourCharCode("redu");
/// As `kDesensitiseCommand`, further.
constexpr int kDesensitiseMoreCommand = fourCharCode("red2");

// The four-character queries of `getData`. The answer is one float unless the line says otherwise.

/// The held input peak of the left channel as a meter value; the query halves the hold.
constexpr int kInputLeftQuery = fourCharCode("imtl");
/// The same for the right input.
constexpr int kInputRightQuery = fourCharCode("imtr");
/// The held output peak of the left channel as a meter value; the query halves the hold.
constexpr int kOutputLeftQuery = fourCharCode("omtl");
/// The same for the right output.
constexpr int kOutputRightQuery = fourCharCode("omtr");
/// The RMS level of the input as a meter value.
constexpr int kInputRmsQuery = fourCharCode("iRMt");
/// The RMS level of the output as a meter value.
constexpr int kOutputRmsQuery = fourCharCode("RMmt");
/// The held gain reduction, in hundreds of dB from 0 down to -1; the query lets it recover halfway.
constexpr int kGainReductionQuery = fourCharCode("rmet");
/// The noise gate's gain as a meter value.
constexpr int kGateGainQuery = fourCharCode("gmet");
/// How deeply the transient shaper's limiter has clipped.
constexpr int kLimiterQuery = fourCharCode("lmet");
/// The latency in frames, as an int.
constexpr int kLatencyQuery = fourCharCode("ltcy");
/// The compressor's transfer curve, for drawing: output levels in dB.
constexpr int kTransferCurveQuery = fourCharCode("KNEE");
/// The strength of the input's transients, in the animated reverb.
constexpr int kPluckQuery = fourCharCode("plck");
/// The animated reverb's trigger light.
constexpr int kTriggerQuery = fourCharCode("trig");
/// 1 while a chorus's sweep falls, else 0.
constexpr int kSweepFallingQuery = fourCharCode("lfo ");
/// The seconds since the pumper's last trigger.
constexpr int kCycleSecondsQuery = fourCharCode("cPos");
/// The name of the note that the pitch corrector aims at, or "-", without a terminator.
constexpr int kNoteNameQuery = fourCharCode("note");
/// How far the pitch is from its aim: up to a semitone, or 1 at half a semitone in the harmonizer.
constexpr int kTuningQuery = fourCharCode("tune");
/// The harmonizer's chord name, in 16 bytes.
constexpr int kChordNameQuery = fourCharCode("txTg");

/// The answer to a data query: storage of the effect's own, valid until the next query. Empty for an unknown code.
struct kvData {
    const void* data = nullptr;
    int size = 0;

    template <typename Value>
    static kvData of(const Value& value) {
        return {&value, static_cast<int>(sizeof value)};
    }
    template <typename Value>
    static kvData of(const Value&&) = delete;
};

/// The argument of a command, when it is there and has the size of a `Value`.
template <typename Value>
std::optional<Value> commandArgument(const void* data, int size) {
    if (data == nullptr || size != static_cast<int>(sizeof(Value)))
        return std::nullopt;
    Value value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

} // namespace Nimb::T7M
