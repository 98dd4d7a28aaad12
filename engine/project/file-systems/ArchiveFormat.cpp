#include "engine/project/file-systems/ArchiveFormat.h"

#include <numeric>
#include <utility>

namespace Mvn::ArchiveFormat {
namespace {

constexpr std::size_t kShuffleRounds = 1024;

std::uint32_t multiplyWithCarry(std::uint32_t state, std::uint32_t multiplier) {
    return multiplier * (state & 0xFFFF) + (state >> 16);
}

} // namespace

std::string scrambleName(std::string name, std::uint32_t key) {
    for (std::size_t i = 0; i < name.size(); ++i)
        name[i] ^= static_cast<char>(key >> 8 * (i % sizeof key));
    return name;
}

ByteMap::ByteMap() {
    std::iota(table.begin(), table.end(), 0);
}

ByteMap::ByteMap(std::uint8_t flags, std::string_view name, std::uint32_t dataSize) : ByteMap() {
    if (flags & kXor) {
        for (std::uint8_t& byte : table)
            byte ^= kXorByte;
    } else if ((flags & kSubstituted) && !name.empty()) {
        shuffle(name, dataSize);
    }
}

void ByteMap::shuffle(std::string_view name, std::uint32_t seed) {
    const auto nameLength = static_cast<std::uint32_t>(name.size());
    std::uint32_t first = seed != 0 ? seed : nameLength;
    std::uint32_t second = nameLength + kSeedOffset;
    for (std::size_t round = 0; round < kShuffleRounds; ++round) {
        for (int steps = static_cast<unsigned char>(name[round % nameLength]); steps > 0; --steps) {
            first = multiplyWithCarry(first, kFirstMultiplier);
            second = multiplyWithCarry(second, kSecondMultiplier);
        }
        std::swap(table[first & 0xFF], table[second & 0xFF]);
    }
}

ByteMap ByteMap::inverse() const {
    ByteMap result;
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        result.table[table[byte]] = static_cast<std::uint8_t>(byte);
    return result;
}

void ByteMap::apply(std::span<char> bytes) const {
    for (char& byte : bytes)
        byte = static_cast<char>(table[static_cast<unsigned char>(byte)]);
}

} // namespace Mvn::ArchiveFormat
