#include "effects-library/framework/NumberText.h"

#include <fmt/printf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Nimb::T7M {

std::string printNumber(const char* format, double value) {
    return fmt::sprintf(format, value);
}

std::string printNumber(const char* format, int value) {
    return fmt::sprintf(format, value);
}

std::string stripZeroSign(std::string text) {
    const bool signedZero = text.starts_with("+0") || text.starts_with("-0");
    if (signedZero && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string_view skipBlanks(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
}

std::optional<float> takeNumber(std::string_view& text) {
    std::string_view rest = skipBlanks(text);
    if (rest.starts_with('+'))
        rest.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || std::isnan(value))
        return std::nullopt;
    text = rest.substr(static_cast<std::size_t>(end - rest.data()));
    // "-Inf" is a level's own text for silence, and must read as the bottom of the range.
    constexpr double kLargest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -kLargest, kLargest));
}

} // namespace Nimb::T7M
