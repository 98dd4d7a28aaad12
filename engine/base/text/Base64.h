// Base64 (RFC 4648 alphabet), with which modules keep sample buffers inside their JSON state. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Mvn {

/// Writes neither padding nor line breaks.
std::string base64Encode(const void* bytes, std::size_t length);

/// Never fails: characters outside the alphabet are skipped, and bits that do not fill a last byte are dropped.
std::string base64Decode(std::string_view text);

} // namespace Mvn
