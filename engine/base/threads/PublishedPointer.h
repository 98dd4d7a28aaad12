// Hands an object to the audio thread without a lock: an atomic pointer with a reader count.
#pragma once

#include "engine/base/threads/SpinWait.h"

#include <atomic>
#include <memory>
#include <utility>

namespace Fendrel {

/// Readers, on any thread, never wait and may nest. A writer swaps the pointer and waits until no reader is left
/// before the old object goes, so a thread must not write while it holds a reader of the same pointer.
template <typename T, typename Deleter = std::default_delete<T>>
class PublishedPointer {
public:
    using Owner = std::unique_ptr<T, Deleter>;

    /// Keeps the object that was current when it was made. Tests false when there was none.
    class Reader {
    public:
        Reader(Reader&& other) noexcept
            : readers(std::exchange(other.readers, nullptr)), object(std::exchange(other.object, nullptr)) {}
        ~Reader() { release(); }

        T* get() const { return object; }
        T* operator->() const { return object; }
        T& operator*() const { return *object; }
        explicit operator bool() const { return object != nullptr; }

        /// Reads an object that outlives the reader, without counting: no writer waits for it.
        static Reader unheld(T* object) {
            Reader reader;
            reader.object = object;
            return reader;
        }

    private:
        friend class PublishedPointer;

        Reader() = default;

        explicit Reader(const PublishedPointer& source) : readers(&source.readers) {
            ++*readers;
            object = source.current.load();
        }

        void release() {
            if (readers)
                --*std::exchange(readers, nullptr);
        }

        std::atomic<int>* readers = nullptr;
        T* object = nullptr;
    };

    PublishedPointer() = default;
    explicit PublishedPointer(Owner first) : current(first.release()) {}
    ~PublishedPointer() { publish(nullptr); }
    PublishedPointer(const PublishedPointer&) = delete;
    PublishedPointer& operator=(const PublishedPointer&) = delete;

    [[nodiscard]] Reader read() const { return Reader(*this); }

    /// The object without a reader: for the only thread that writes.
    T* get() const { return current.load(); }

    /// Makes `next` current and hands back the previous object once nobody reads it.
    [[nodiscard]] Owner exchange(Owner next) {
        Owner previous(current.exchange(next.release()));
        spinUntilZero(readers);
        return previous;
    }

    /// Makes `next` current and frees the previous object.
    void publish(Owner next) { exchange(std::move(next)).reset(); }

    /// Copy on write: publishes a copy of the object (or a new one) after `edit` has changed it. One writer only.
    template <typename Edit>
    void update(Edit&& edit) {
        using Mutable = std::remove_const_t<T>;
        const T* const old = get();
        auto copy = old ? std::make_unique<Mutable>(*old) : std::make_unique<Mutable>();
        std::forward<Edit>(edit)(*copy);
        publish(std::move(copy));
    }

    /// Ends a read and frees what was read, unless a writer has replaced it meanwhile: then that writer frees it.
    void consume(Reader reader) {
        T* expected = reader.get();
        const bool taken = expected && current.compare_exchange_strong(expected, nullptr);
        const Owner consumed(taken ? expected : nullptr);
        reader.release();
        if (taken)
            spinUntilZero(readers);
    }

private:
    std::atomic<T*> current{nullptr};
    mutable std::atomic<int> readers{0};
};

struct KeepObject {
    void operator()(const void*) const {}
};

/// Publishes an object that somebody else owns: `publish(PublishedReference<T>::Owner(object))`. Once
/// `publish(nullptr)` has returned, no reader holds the object.
template <typename T>
using PublishedReference = PublishedPointer<T, KeepObject>;

} // namespace Fendrel
