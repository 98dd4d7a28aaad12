// Case and white space as the C locale knows them, whatever locale the host has set. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace Fendrel {

inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

inline std::string toLowerAscii(std::string_view text) {
    std::string result(text);
    for (char& letter : result)
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
    return result;
}

inline std::string toUpperAscii(std::string_view text) {
    std::string result(text);
    for (char& letter : result)
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
    return result;
}

constexpr std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) + 1 - first);
}

} // namespace Fendrel
