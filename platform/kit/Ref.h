// Shared ownership of views and windows. GUI thread only.
#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

namespace Kit {

/// An object that deletes itself with its last reference. It is born with one, which belongs to its creator.
class Counted {
public:
    Counted() = default;
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    virtual ~Counted() = default;

    void retain() { ++references; }
    void release();
    int getReferenceCount() const { return references; }

protected:
    /// The last reference is gone, and the object is still whole. A reference taken here does not save it.
    virtual void aboutToBeDeleted() {}

private:
    int references = 1;
};

/// Holds one reference. Made from a plain pointer, it adds its own.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* shared) : object(shared) {
        if (object)
            object->retain();
    }
    Ref(const Ref& other) : Ref(other.object) {}
    Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    template <std::derived_from<T> U>
    Ref(const Ref<U>& other) : Ref(other.get()) {}
    ~Ref() {
        if (object)
            object->release();
    }

    Ref& operator=(Ref other) noexcept {
        std::swap(object, other.object);
        return *this;
    }

    /// Takes over a reference that the caller owns.
    static Ref adopt(T* owned) {
        Ref result;
        result.object = owned;
        return result;
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }
    bool operator==(const Ref& other) const { return object == other.object; }
    bool operator==(const T* other) const { return object == other; }

private:
    T* object = nullptr;
};

template <typename T, typename... Arguments>
Ref<T> make(Arguments&&... arguments) {
    return Ref<T>::adopt(new T(std::forward<Arguments>(arguments)...));
}

} // namespace Kit
