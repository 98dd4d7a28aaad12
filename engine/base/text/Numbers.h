// Prints and parses numbers as the C locale does, whatever locale the host has set. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Fendrel {

/// What "%.Nf" prints. The default is "%f".
std::string formatFixed(double number, int decimals = 6);

struct NumberPrefix {
    double value = 0.0;
    /// The characters used; 0 when the text does not begin with a number.
    std::size_t length = 0;
};

/// Skips leading white space and reads the longest decimal number after it, "inf" and "nan" included. A number that
/// is too large gives an infinity and one that is too small gives zero.
NumberPrefix parseNumberPrefix(std::string_view text);

/// The number that a text begins with; whatever follows it is ignored.
std::optional<double> parseDouble(std::string_view text);
/// The same, and nothing for a finite number beyond the range of a float.
std::optional<float> parseFloat(std::string_view text);
/// The decimal integer that a text begins with; nothing when it does not fit.
std::optional<int> parseInt(std::string_view text);

} // namespace Fendrel
