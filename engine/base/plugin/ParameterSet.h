// Sets of parameter indices, for tracking changes without locks or allocation.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Fendrel {

/// Holds indices from 0 to `kCapacity - 1`, and ignores all others.
class ParameterSet {
public:
    static constexpr int kCapacity = 128;

    static constexpr bool canHold(int index) { return index >= 0 && index < kCapacity; }

    constexpr void set(int index) {
        if (canHold(index))
            words[wordOf(index)] |= bitOf(index);
    }
    constexpr void reset(int index) {
        if (canHold(index))
            words[wordOf(index)] &= ~bitOf(index);
    }
    constexpr bool test(int index) const { return canHold(index) && (words[wordOf(index)] & bitOf(index)) != 0; }
    constexpr bool any() const { return (words[0] | words[1]) != 0; }

    /// Calls `visit(index)` for every member, in ascending order.
    template <typename Visit>
    constexpr void forEach(Visit&& visit) const {
        int firstIndex = 0;
        for (std::uint64_t word : words) {
            for (; word != 0; word &= word - 1)
                visit(firstIndex + std::countr_zero(word));
            firstIndex += kWordBits;
        }
    }

    constexpr bool operator==(const ParameterSet&) const = default;

private:
    friend class AtomicParameterSet;

    static constexpr int kWordBits = 64;
    static constexpr std::size_t kNumWords = kCapacity / kWordBits;

    static constexpr std::size_t wordOf(int index) { return static_cast<std::size_t>(index / kWordBits); }
    static constexpr std::uint64_t bitOf(int index) { return std::uint64_t{1} << (index % kWordBits); }

    std::array<std::uint64_t, kNumWords> words{};
};

/// A set that any thread adds to and one thread empties. Whoever takes an index sees what was written before it was
/// added.
class AtomicParameterSet {
public:
    void set(int index) {
        if (ParameterSet::canHold(index))
            words[ParameterSet::wordOf(index)].fetch_or(ParameterSet::bitOf(index), std::memory_order_release);
    }

    /// Whether nothing was added since the last `take`. A look that exchanges nothing, for the common case.
    bool isEmpty() const {
        for (const std::atomic<std::uint64_t>& word : words)
            if (word.load(std::memory_order_relaxed) != 0)
                return false;
        return true;
    }

    /// Gives the members and leaves the set empty.
    ParameterSet take() {
        ParameterSet taken;
        // Nearly always there is nothing to take, and looking is much cheaper than exchanging.
        for (std::size_t i = 0; i < words.size(); ++i)
            if (words[i].load(std::memory_order_relaxed) != 0)
                taken.words[i] = words[i].exchange(0, std::memory_order_acquire);
        return taken;
    }

private:
    std::array<std::atomic<std::uint64_t>, ParameterSet::kNumWords> words{};
};

} // namespace Fendrel
