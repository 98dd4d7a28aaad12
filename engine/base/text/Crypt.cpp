#include "engine/base/text/Crypt.h"

#include "engine/base/process/Executionner.h"
#include "platform/os/Process.h"

#include <numeric>
#include <utility>

namespace Mvn {
namespace {

constexpr int kShuffleRounds = 4096;

/// Saved states carry the instrument's uid, so it must never change.
const std::array<std::string, GlobalCrypt::kInstrumentUid + 1> kItems = {"", "", "", "", "MvnInstrument"};

/// The sum of a linear congruential, a xorshift and a multiply-with-carry generator.
class KeyedGenerator {
public:
    explicit KeyedGenerator(std::string_view key) {
        const std::array words = {&congruential, &xorshift, &product, &carry};
        for (std::size_t i = 0; i < words.size() && i < key.size(); ++i)
            *words[i] += static_cast<std::uint32_t>(static_cast<std::int8_t>(key[i]));
    }

    std::uint8_t nextByte() {
        congruential = kCongruentialMultiplier * congruential + kCongruentialAddend;

        xorshift ^= xorshift << 13;
        xorshift ^= xorshift >> 17;
        xorshift ^= xorshift << 5;

        const std::uint64_t wideProduct = kCarryMultiplier * product + carry;
        product = static_cast<std::uint32_t>(wideProduct);
        carry = static_cast<std::uint32_t>(wideProduct >> 32);

        return static_cast<std::uint8_t>(congruential + xorshift + product);
    }

private:
    static constexpr std::uint32_t kCongruentialMultiplier = 1664525;
    static constexpr std::uint32_t kCongruentialAddend = 1013904223;
    static constexpr std::uint64_t kCarryMultiplier = 4294957665;

    std::uint32_t congruential = 0x1F3D5B79;
    std::uint32_t xorshift = 0x6A4C2E81;
    std::uint32_t product = 0x3C9E1D57;
    std::uint32_t carry = 0x0052A7C3;
};

} // namespace

Crypt::Crypt(std::string_view key) {
    KeyedGenerator generator(key);
    std::iota(permutation.begin(), permutation.end(), 0);
    for (int round = 0; round < kShuffleRounds; ++round) {
        const std::uint8_t first = generator.nextByte();
        const std::uint8_t second = generator.nextByte();
        std::swap(permutation[first], permutation[second]);
    }
    for (std::size_t byte = 0; byte < permutation.size(); ++byte)
        inverse[permutation[byte]] = static_cast<std::uint8_t>(byte);
}

GlobalCrypt::GlobalCrypt() : Crypt(Fendrel::environmentVariable("MORVANE_CRYPT_KEY")) {}

GlobalCrypt& GlobalCrypt::getInstance() {
    return Fendrel::Executionner<GlobalCrypt>::get();
}

const std::string& GlobalCrypt::getItem(std::size_t index) const {
    static const std::string kNothing;
    return index < kItems.size() ? kItems[index] : kNothing;
}

} // namespace Mvn
