/*
 * Sizes the parameter sets and records indices in them as bits in 64-bit words.
 */
#include "engine/project/parameters/ParameterActivity.h"

namespace Mvn {

static_assert(std::atomic<PendingAction>::is_always_lock_free);

void HostParameterSet::setSize(int numParameters) {
    size = numParameters;
    // Rounds up, so 65 parameters get 2 words.
    words = std::vector<std::atomic<uint64_t>>((numParameters + kBitsPerWord - 1) / kBitsPerWord);
    clearFlag();
}

void HostParameterSet::insert(int index) {
    if (index < 0 || index >= size)
        return;
    // The bit goes in before the flag, while drain takes the flag before the words. An insert
    // during a drain can thus cause a needless search, but not a lost index.
    words[index / kBitsPerWord] |= uint64_t{1} << (index % kBitsPerWord);
    flagged = true;
}

void ParameterActivity::setSize(int numParameters) {
    for (HostParameterSet* set : {&changed, &triggers, &triggerResets})
        set->setSize(numParameters);
    pendingActions = std::vector<std::atomic<PendingAction>>(numParameters);
    hasPendingActions = false;
}

void ParameterActivity::clearFlags() {
    for (HostParameterSet* set : {&changed, &triggers, &triggerResets})
        set->clearFlag();
    hasPendingActions = false;
}

} // namespace Mvn
