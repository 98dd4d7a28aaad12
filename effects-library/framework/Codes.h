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
