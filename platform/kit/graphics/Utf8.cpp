#include "platform/kit/graphics/Utf8.h"

#include <bit>
#include <utility>

namespace Kit {
namespace {

/// The first character that needs a sequence of 2, 3 and 4 bytes.
constexpr char32_t kFirstOfLength[] = {0, 0, 0x80, 0x800, 0x10000};

bool isCharacter(char32_t value) {
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

/// The character of a sequence of several bytes, or 0 when it is malformed.
char32_t decodeSequence(std::string_view sequence) {
    char32_t value = static_cast<unsigned char>(sequence[0]) & (0x7F >> sequence.size());
    for (const char byte : sequence.substr(1)) {
        if ((byte & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (byte & 0x3F);
    }
    return value >= kFirstOfLength[sequence.size()] && isCharacter(value) ? value : 0;
}

/// The character that starts the text and the number of bytes it takes, or 0 and 1 for a byte that starts no
/// well-formed sequence of several.
std::pair<char32_t, std::size_t> decodeFirst(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto length = static_cast<std::size_t>(std::countl_one(lead));
    const bool fits = length >= 2 && length <= 4 && length <= text.size();
    const char32_t decoded = fits ? decodeSequence(text.substr(0, length)) : 0;
    return {decoded, decoded ? length : 1};
}

} // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string characters;
    characters.reserve(text.size());
    while (!text.empty()) {
        const auto [decoded, length] = decodeFirst(text);
        characters += decoded ? decoded : char32_t{static_cast<unsigned char>(text[0])};
        text.remove_prefix(length);
    }
    return characters;
}

bool isWellFormedUtf8(std::string_view text) {
    while (!text.empty()) {
        const auto [decoded, length] = decodeFirst(text);
        if (decoded == 0 && static_cast<unsigned char>(text[0]) >= 0x80)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string encodeUtf8(std::u32string_view characters) {
    std::string text;
    for (const char32_t character : characters) {
        if (character < kFirstOfLength[2]) {
            text += static_cast<char>(character);
        } else if (isCharacter(character)) {
            const int length = character < kFirstOfLength[3] ? 2 : character < kFirstOfLength[4] ? 3 : 4;
            text += static_cast<char>(0xFF00 >> length | character >> 6 * (length - 1));
            for (int shift = 6 * (length - 2); shift >= 0; shift -= 6)
                text += static_cast<char>(0x80 | (character >> shift & 0x3F));
        }
    }
    return text;
}

} // namespace Kit
