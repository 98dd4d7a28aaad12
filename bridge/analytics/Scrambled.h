// Keeps a text that the build gives, such as the service's key, out of plain sight in the library. It is no
// encryption: whoever runs the code can read the text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace Analytics {
namespace Scrambling {

/// What the byte at `position` is combined with. Its top bit is set, so no byte of an ASCII text stays printable.
constexpr char maskAt(std::size_t position) {
    std::uint32_t state = 0x2545F491u ^ static_cast<std::uint32_t>(position) * 0x9E3779B9u;
    for (int round = 0; round < 3; ++round)
        state = state * 1664525u + 1013904223u;
    return static_cast<char>(state >> 24 | 0x80u);
}

/// Out of line, so that the compiler cannot work the text out and put it in the library as it stands.
std::string unscramble(std::span<const char> bytes);

} // namespace Scrambling

template <std::size_t Size>
class Scrambled {
public:
    /// Only while compiling: the text itself does not reach the library.
    explicit consteval Scrambled(const char (&text)[Size]) {
        for (std::size_t index = 0; index + 1 < Size; ++index)
            bytes[index] = static_cast<char>(text[index] ^ Scrambling::maskAt(index));
    }

    std::string text() const { return Scrambling::unscramble(bytes); }

private:
    std::array<char, Size - 1> bytes{};
};

} // namespace Analytics
