// A keyed byte substitution, and the process's instance of it with its store of fixed texts. It hides bytes from a
// casual look and is no encryption. Nothing changes after construction, so any thread may read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Mvn {

class Crypt {
public:
    using Table = std::array<std::uint8_t, 256>;

    /// Only the first four bytes of the key count.
    explicit Crypt(std::string_view key);
    virtual ~Crypt() = default;

    const Table& getPermutation() const { return permutation; }
    const Table& getInverse() const { return inverse; }

private:
    Table permutation{};
    Table inverse{};
};

class GlobalCrypt final : public Crypt {
public:
    /// The item that is the instrument's uid.
    static constexpr std::size_t kInstrumentUid = 4;

    /// The key is the environment variable MORVANE_CRYPT_KEY, and empty without it.
    GlobalCrypt();

    /// Made on first use, and freed with the last plug-in.
    static GlobalCrypt& getInstance();

    /// Empty where the store holds nothing.
    const std::string& getItem(std::size_t index) const;
};

} // namespace Mvn
