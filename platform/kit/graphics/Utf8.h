// Steps through UTF-8 text one character at a time.
#pragma once

#include <string>
#include <string_view>

namespace Kit {

/// A byte that is not part of a well-formed sequence stands for the Latin-1 character of that number.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view characters);

/// True when every byte belongs to a well-formed sequence: no overlong form, no surrogate, nothing past U+10FFFF.
bool isWellFormedUtf8(std::string_view text);

} // namespace Kit
