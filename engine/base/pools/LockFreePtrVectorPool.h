// A pool of small records that are lent out and taken back in constant time.
#pragma once

#include "engine/base/process/Registry.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace Fendrel {

/// Owns every record that it has created, so it must outlive their users. Only growing allocates.
template <typename T, typename Mutex = DummyMutex>
class LockFreePtrVectorPool {
public:
    /// Creates `count` more records.
    void grow(std::size_t count) {
        const std::scoped_lock lock(mutex);
        addRecords(count);
    }

    /// Null when all records are out.
    T* take() {
        const std::scoped_lock lock(mutex);
        return freeRecords.empty() ? nullptr : popRecord();
    }

    /// Grows the pool when all records are out.
    T* allocate() {
        constexpr std::size_t kRefill = 16;
        const std::scoped_lock lock(mutex);
        if (freeRecords.empty())
            addRecords(kRefill);
        return popRecord();
    }

    void giveBack(T* record) {
        const std::scoped_lock lock(mutex);
        freeRecords.push_back(record);
    }

    std::size_t getNumCreated() const {
        const std::scoped_lock lock(mutex);
        return numCreated;
    }

    std::size_t getNumInUse() const {
        const std::scoped_lock lock(mutex);
        return numCreated - freeRecords.size();
    }

private:
    void addRecords(std::size_t count) {
        // With room for every record, giving one back never allocates.
        freeRecords.reserve(numCreated + count);
        T* records = batches.emplace_back(std::make_unique<T[]>(count)).get();
        for (std::size_t i = 0; i < count; ++i)
            freeRecords.push_back(records + i);
        numCreated += count;
    }

    T* popRecord() {
        T* record = freeRecords.back();
        freeRecords.pop_back();
        return record;
    }

    std::vector<std::unique_ptr<T[]>> batches;
    std::vector<T*> freeRecords;
    std::size_t numCreated = 0;
    mutable Mutex mutex;
};

} // namespace Fendrel
