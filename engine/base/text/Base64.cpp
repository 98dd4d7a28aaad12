#include "engine/base/text/Base64.h"

#include <array>
#include <cstdint>
#include <span>

namespace Mvn {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kBitsPerDigit = 6;
constexpr std::uint32_t kDigitMask = 0x3F;
constexpr std::uint8_t kNoDigit = 0xFF;

constexpr auto kDigitValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(kNoDigit);
    for (std::size_t digit = 0; digit < kAlphabet.size(); ++digit)
        values[static_cast<unsigned char>(kAlphabet[digit])] = static_cast<std::uint8_t>(digit);
    return values;
}();

} // namespace

std::string base64Encode(const void* bytes, std::size_t length) {
    std::string text;
    text.reserve((length * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const std::uint8_t byte : std::span(static_cast<const std::uint8_t*>(bytes), length)) {
        bits = bits << 8 | byte;
        bitCount += 8;
        while (bitCount >= kBitsPerDigit) {
            bitCount -= kBitsPerDigit;
            text += kAlphabet[bits >> bitCount & kDigitMask];
        }
    }
    if (bitCount > 0)
        text += kAlphabet[bits << (kBitsPerDigit - bitCount) & kDigitMask];
    return text;
}

std::string base64Decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const unsigned char character : text) {
        const std::uint8_t digit = kDigitValues[character];
        if (digit == kNoDigit)
            continue;
        bits = bits << kBitsPerDigit | digit;
        bitCount += kBitsPerDigit;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>(bits >> bitCount);
        }
    }
    return bytes;
}

} // namespace Mvn
