#include "engine/base/text/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Fendrel {
namespace {

/// Drops what the C library accepts before a number and `from_chars` does not: white space and a plus sign.
std::string_view withoutLeadIn(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    return text;
}

/// The value of a well-formed number that no double can hold: its decimal magnitude tells on which side it left.
double saturatedValue(std::string_view number) {
    const std::string_view digits = number.substr(0, number.find_first_of("eE"));
    const std::size_t point = std::min(digits.find('.'), digits.size());
    double magnitude = static_cast<double>(point) - static_cast<double>(digits.find_first_of("123456789"));
    if (digits.size() < number.size()) {
        constexpr int kHuge = std::numeric_limits<int>::max();
        const std::string_view exponent = number.substr(digits.size() + 1);
        magnitude += parseInt(exponent).value_or(exponent.starts_with('-') ? -kHuge : kHuge);
    }
    const double size = magnitude > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    return number.starts_with('-') ? -size : size;
}

} // namespace

std::string formatFixed(double number, int decimals) {
    constexpr int kMaxDecimals = 64;
    constexpr int kMaxWholeDigits = std::numeric_limits<double>::max_exponent10 + 1;
    char text[kMaxWholeDigits + kMaxDecimals + sizeof "-."];
    const int precision = std::clamp(decimals, 0, kMaxDecimals);
    return {text, std::to_chars(text, std::end(text), number, std::chars_format::fixed, precision).ptr};
}

NumberPrefix parseNumberPrefix(std::string_view text) {
    const std::string_view rest = withoutLeadIn(text);
    double number = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error == std::errc::invalid_argument)
        return {};
    if (error == std::errc::result_out_of_range)
        number = saturatedValue({rest.data(), end});
    return {number, static_cast<std::size_t>(end - text.data())};
}

std::optional<double> parseDouble(std::string_view text) {
    const NumberPrefix number = parseNumberPrefix(text);
    return number.length > 0 ? std::optional(number.value) : std::nullopt;
}

std::optional<float> parseFloat(std::string_view text) {
    const std::optional<double> number = parseDouble(text);
    if (!number || (std::isfinite(*number) && std::abs(*number) > std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*number);
}

std::optional<int> parseInt(std::string_view text) {
    const std::string_view rest = withoutLeadIn(text);
    int number = 0;
    const bool parsed = std::from_chars(rest.data(), rest.data() + rest.size(), number).ec == std::errc();
    return parsed ? std::optional(number) : std::nullopt;
}

} // namespace Fendrel
