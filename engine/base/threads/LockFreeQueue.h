// A ring of fixed size that any threads may fill and empty without a lock and without allocating.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Fendrel {

/// Holds up to `capacity - 1` elements. A thread claims a position by advancing an index; the slot's turn counter
/// then tells the other side when the element has been stored or taken, so nobody ever sees half of one.
template <typename T>
class LockFreeQueue {
public:
    explicit LockFreeQueue(std::size_t capacity) : slots(capacity > 1 ? capacity - 1 : 1) {
        for (std::size_t position = 0; position < slots.size(); ++position)
            slots[position].turn = turnToWrite(position);
    }

    /// False when the ring is full; `element` is then left as it was.
    bool push(T&& element) {
        const auto position = claim(writeIndex, turnToWrite);
        if (!position)
            return false;
        Slot& slot = slotAt(*position);
        slot.element = std::move(element);
        slot.turn.store(turnToRead(*position), std::memory_order_release);
        return true;
    }

    bool push(const T& element) { return push(T(element)); }

    /// The oldest element, or nothing when the ring is empty.
    std::optional<T> pop() {
        // Most looks find the ring empty, which the indices tell without finding a slot.
        if (isEmpty())
            return std::nullopt;
        const auto position = claim(readIndex, turnToRead);
        if (!position)
            return std::nullopt;
        Slot& slot = slotAt(*position);
        std::optional<T> element(std::move(slot.element));
        slot.turn.store(turnToWrite(*position + slots.size()), std::memory_order_release);
        return element;
    }

    bool isEmpty() const { return readIndex.load() == writeIndex.load(); }

private:
    using Position = std::uint64_t;

    struct Slot {
        std::atomic<Position> turn{0};
        T element{};
    };

    static Position turnToWrite(Position position) { return 2 * position; }
    static Position turnToRead(Position position) { return 2 * position + 1; }

    Slot& slotAt(Position position) { return slots[position % slots.size()]; }

    std::optional<Position> claim(std::atomic<Position>& index, Position (*turnAt)(Position)) {
        Position position = index.load();
        while (slotAt(position).turn.load(std::memory_order_acquire) >= turnAt(position)) {
            // Fails, and moves on to the current position, when another thread came first.
            if (index.compare_exchange_weak(position, position + 1))
                return position;
        }
        return std::nullopt;
    }

    std::vector<Slot> slots;
    std::atomic<Position> writeIndex{0};
    std::atomic<Position> readIndex{0};
};

} // namespace Fendrel
