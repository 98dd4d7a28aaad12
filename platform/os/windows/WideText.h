// Between our UTF-8 and the UTF-16 of the Windows calls. What is malformed becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace Fendrel {

std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view wide);

} // namespace Fendrel
