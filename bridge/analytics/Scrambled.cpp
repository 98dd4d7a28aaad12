/*
 * Restores a masked text by combining each byte with its mask again, as XOR undoes itself.
 */
#include "bridge/analytics/Scrambled.h"

namespace Analytics::Scrambling {

std::string unscramble(std::span<const char> bytes) {
    std::string text(bytes.size(), '\0');
    for (std::size_t index = 0; index < bytes.size(); ++index)
        text[index] = static_cast<char>(bytes[index] ^ maskAt(index));
    return text;
}

} // namespace Analytics::Scrambling
