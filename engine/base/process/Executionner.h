// Singletons of the process: made on first use, and freed, the last made first, when the last plug-in goes.
#pragma once

#include <atomic>
#include <memory>

namespace Fendrel {

/// Stands for one singleton, and deletes it when it is deleted itself.
class IExecutionner {
public:
    virtual ~IExecutionner() = default;
    virtual void* instance() = 0;
};

void registerExecutionner(std::unique_ptr<IExecutionner> executionner);

/// Frees the singleton `object`, or all of them for null. The next use makes them anew.
void releaseExecutionners(const void* object = nullptr);

namespace detail {
/// Runs `create` while no other thread creates or releases singletons. It may ask for other singletons.
void createExclusively(void (*create)());
} // namespace detail

template <typename T>
class Executionner final : public IExecutionner {
public:
    /// The one `T`, made when there is none. Any thread, but making it allocates.
    static T& get() {
        if (!find())
            detail::createExclusively(&createWhenMissing);
        return *find();
    }

    /// The one `T`, or null when there is none.
    static T* find() { return current; }

    ~Executionner() override {
        object.reset();
        current = nullptr;
    }

    void* instance() override { return object.get(); }

private:
    static void createWhenMissing() {
        if (find())
            return;
        auto executionner = std::make_unique<Executionner>();
        T* const created = executionner->object.get();
        registerExecutionner(std::move(executionner));
        current = created;
    }

    static inline std::atomic<T*> current{nullptr};
    std::unique_ptr<T> object = std::make_unique<T>();
};

} // namespace Fendrel
