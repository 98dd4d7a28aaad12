// A fixed set of objects that are lent out and taken back without allocating. One thread at a time uses it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace Fendrel {

/// Owns all of its objects, lent or not. The free ones come first in its array.
template <typename T>
class LockFreePtrPool {
public:
    using Items = std::span<const std::unique_ptr<T>>;

    /// Adds a free object. Only while setting up: this allocates.
    void add(std::unique_ptr<T> item) {
        items.push_back(std::move(item));
        std::swap(items.back(), items[freeCount++]);
    }

    /// Lends the last free object; null when all are out.
    T* take() { return freeCount > 0 ? items[--freeCount].get() : nullptr; }

    /// Does nothing for an object that is free already or belongs elsewhere.
    void giveBack(const T* item) {
        const auto firstLent = items.begin() + static_cast<std::ptrdiff_t>(freeCount);
        const auto found =
            std::find_if(firstLent, items.end(), [item](const auto& lent) { return lent.get() == item; });
        if (found == items.end())
            return;
        std::iter_swap(found, firstLent);
        ++freeCount;
    }

    Items getAll() const { return items; }
    Items getFree() const { return getAll().first(freeCount); }

private:
    std::vector<std::unique_ptr<T>> items;
    std::size_t freeCount = 0;
};

} // namespace Fendrel
