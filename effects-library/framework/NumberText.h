// Printing and reading the numbers of parameter texts, whatever locale the host has set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Nimb::T7M {

/// `format` is a printf format with one conversion that suits the value.
std::string printNumber(const char* format, double value);
std::string printNumber(const char* format, int value);

/// Removes the sign of a number that prints as zero: "-0.0" becomes "0.0".
std::string stripZeroSign(std::string text);

std::string_view skipBlanks(std::string_view text);

constexpr char lowerCase(char letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

/// Reads the number at the start of `text`, after any blanks, and moves `text` past it. The result is finite.
std::optional<float> takeNumber(std::string_view& text);
inline std::optional<float> readNumber(std::string_view text) {
    return takeNumber(text);
}

} // namespace Nimb::T7M
