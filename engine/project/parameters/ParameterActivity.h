// What has happened to the host parameters and still has to be acted on. Any thread may report; none locks or
// allocates. The sizes are set once, before other threads see the object.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

namespace Mvn {

/// A set of host parameter indices, with a flag that spares its reader the search when nothing was added.
class HostParameterSet {
public:
    /// Empties the set too.
    void setSize(int numParameters);
    /// An index out of range is ignored.
    void insert(int index);
    void clearFlag() { flagged = false; }
    /// Whether an index may have been added since the last drain.
    bool isFlagged() const { return flagged.load(std::memory_order_relaxed); }

    /// When the flag is set, removes each index in ascending order and hands it to `visit`.
    template <typename Visit>
    void drain(Visit visit) {
        // A look first: nearly always there is nothing to take.
        if (!flagged.load(std::memory_order_relaxed) || !flagged.exchange(false))
            return;
        for (size_t word = 0; word < words.size(); ++word) {
            for (uint64_t bits = words[word].exchange(0); bits != 0; bits &= bits - 1)
                visit(static_cast<int>(word) * kBitsPerWord + std::countr_zero(bits));
        }
    }

private:
    static constexpr int kBitsPerWord = 64;

    int size = 0;
    std::vector<std::atomic<uint64_t>> words;
    std::atomic<bool> flagged = false;
};

/// What a relation asks the instrument to do with its destination. Mode 0 is nothing.
struct alignas(8) PendingAction {
    int32_t mode = 0;
    int32_t delayTicks = 0;
};

struct ParameterActivity {
    void setSize(int numParameters);
    void clearFlags();

    /// Written since the engine object last looked.
    HostParameterSet changed;
    /// Triggers that were written with at least 0.5.
    HostParameterSet triggers;
    /// Triggers that the engine object has to set back to 0.
    HostParameterSet triggerResets;
    /// One for each parameter, waiting for the instrument's control-rate tick.
    std::vector<std::atomic<PendingAction>> pendingActions;
    std::atomic<bool> hasPendingActions = false;
};

} // namespace Mvn
