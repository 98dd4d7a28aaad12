#include "engine/base/process/Executionner.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Fendrel {
namespace {

class ExecutionnerList {
public:
    /// For singletons that were used while no plug-in was left to release them.
    ~ExecutionnerList() { releaseAll(); }

    void add(std::unique_ptr<IExecutionner> executionner) { entries.push_back(std::move(executionner)); }

    void release(const void* object) {
        const auto entry = std::ranges::find(entries, object, &IExecutionner::instance);
        if (entry != entries.end())
            release(entry);
    }

    void releaseAll() {
        while (!entries.empty())
            release(entries.end() - 1);
        entries.shrink_to_fit();
    }

    std::recursive_mutex mutex;

private:
    using Entries = std::vector<std::unique_ptr<IExecutionner>>;

    void release(Entries::iterator entry) {
        // Deleted only once it has left the list: a singleton's destructor may make or release others.
        const auto executionner = std::move(*entry);
        entries.erase(entry);
    }

    Entries entries;
};

ExecutionnerList& executionners() {
    static ExecutionnerList list;
    return list;
}

} // namespace

void registerExecutionner(std::unique_ptr<IExecutionner> executionner) {
    const std::lock_guard lock(executionners().mutex);
    executionners().add(std::move(executionner));
}

void releaseExecutionners(const void* object) {
    const std::lock_guard lock(executionners().mutex);
    if (object)
        executionners().release(object);
    else
        executionners().releaseAll();
}

void detail::createExclusively(void (*create)()) {
    const std::lock_guard lock(executionners().mutex);
    create();
}

} // namespace Fendrel
