// Unsigned little-endian fields of binary files.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace Fendrel {

/// Bytes beyond the end read as zero, so a cut file cannot lead a reader out of bounds.
template <std::unsigned_integral T>
T readLittleEndian(std::string_view bytes, std::size_t offset = 0) {
    T field = 0;
    for (std::size_t i = 0; i < sizeof(T) && offset + i < bytes.size(); ++i)
        field |= static_cast<T>(T{static_cast<unsigned char>(bytes[offset + i])} << 8 * i);
    return field;
}

template <std::unsigned_integral T>
void appendLittleEndian(std::string& bytes, T field) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes += static_cast<char>(field >> 8 * i);
}

} // namespace Fendrel
