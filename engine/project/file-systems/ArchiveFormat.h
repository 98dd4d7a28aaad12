// The packed archive's format. Every value here is part of it: changing one makes existing archives unreadable.
//
// Integers are little-endian. A header of 48 bytes (the magic, then zeros) is followed by records to the end:
//
//   key (4)  zero (4)  key ^ kCheckConstant (4)  name length (2)  name ^ key  flags (1)  data size (4)  data
//
// The scrambling keeps casual eyes out of a product's content. It is no encryption.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Mvn::ArchiveFormat {

inline constexpr std::string_view kMagic = "!MVN";
inline constexpr std::size_t kHeaderBytes = 48;
inline constexpr std::size_t kMaxNameBytes = 0xFFFF;
inline constexpr std::size_t kMaxDataBytes = 0x7FFFFFFF;

inline constexpr std::uint32_t kCheckConstant = 0x6D3A91C7;
inline constexpr std::uint8_t kXorByte = 0xB6;
inline constexpr std::uint32_t kFirstMultiplier = 30903;
inline constexpr std::uint32_t kSecondMultiplier = 18513;
inline constexpr std::uint32_t kSeedOffset = 0x2F6B4D19;

/// How an entry's data is stored. With both bits set, kXor holds.
enum EntryFlags : std::uint8_t { kPlain = 0, kXor = 1, kSubstituted = 2 };

/// Scrambles a name with a record's key, or undoes that.
std::string scrambleName(std::string name, std::uint32_t key);

/// What each byte value of an entry's data turns into.
class ByteMap {
public:
    /// Changes nothing.
    ByteMap();
    /// From plain to stored bytes for this entry.
    ByteMap(std::uint8_t flags, std::string_view name, std::uint32_t dataSize);

    ByteMap inverse() const;
    void apply(std::span<char> bytes) const;

private:
    void shuffle(std::string_view name, std::uint32_t seed);

    std::array<std::uint8_t, 256> table{};
};

} // namespace Mvn::ArchiveFormat
