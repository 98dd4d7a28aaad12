// Objects by key, in key order.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace Fendrel {

/// The mutex of a container that one thread has to itself.
struct DummyMutex {
    void lock() {}
    void unlock() {}
};

/// `Value` is a plain or a shared pointer.
template <typename Key, typename Value, typename Mutex = DummyMutex>
class Registry {
public:
    /// Proposes another key for one that is taken.
    using Renamer = std::function<Key(const Key&)>;

    void setRenamer(Renamer newRenamer) {
        const std::lock_guard lock(mutex);
        renamer = std::move(newRenamer);
    }

    /// False when the key is taken; its entry then stays.
    bool add(const Key& key, Value value) {
        const std::lock_guard lock(mutex);
        return entries.try_emplace(key, std::move(value)).second;
    }

    /// Like `add`, but first renames `key`, in place, until it is free. Without a renamer it is `add`.
    bool addUnique(Key& key, Value value) {
        const std::lock_guard lock(mutex);
        while (renamer && entries.contains(key))
            key = renamer(key);
        return entries.try_emplace(key, std::move(value)).second;
    }

    void remove(const Key& key) {
        const std::lock_guard lock(mutex);
        entries.erase(key);
    }

    /// Null when the key is free.
    template <typename KeyLike>
    Value find(const KeyLike& key) const {
        const std::lock_guard lock(mutex);
        const auto entry = entries.find(key);
        return entry == entries.end() ? Value{} : entry->second;
    }

    /// A copy, so that the registry may change while the caller walks it.
    std::vector<Value> getValues() const {
        const std::lock_guard lock(mutex);
        std::vector<Value> values;
        values.reserve(entries.size());
        for (const auto& entry : entries)
            values.push_back(entry.second);
        return values;
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex);
        return entries.size();
    }

    bool isEmpty() const { return size() == 0; }

private:
    std::map<Key, Value, std::less<>> entries;
    Renamer renamer;
    mutable Mutex mutex;
};

} // namespace Fendrel
