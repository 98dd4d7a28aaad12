#pragma once

// Keeps edits of the module graph and rendering apart. An editor waits for the block in progress; the audio thread
// never waits, it skips its block instead.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>

namespace Mvn {

class EditLock {
public:
    /// Held around whatever frees, resizes or resets something that the audio thread uses. Edits nest, and one that
    /// is made from inside a `Render` does not wait for it.
    class Edit {
    public:
        explicit Edit(EditLock& editLock);
        ~Edit();
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;

    private:
        EditLock& lock;
        std::unique_lock<std::recursive_mutex> editorTurn;
    };

    /// Held by the audio thread around one block. False while an edit is in progress: leave the modules alone then.
    class Render {
    public:
        // Once a block: kept in the header so that the audio thread pays no calls for it.
        explicit Render(EditLock& editLock) : lock(editLock) {
            ++lock.renderCount;
            admitted = lock.editCount == 0;
            if (admitted)
                lock.renderingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
            else
                --lock.renderCount;
        }
        ~Render() {
            if (!admitted)
                return;
            lock.renderingThread.store(std::thread::id(), std::memory_order_relaxed);
            --lock.renderCount;
        }
        Render(const Render&) = delete;
        Render& operator=(const Render&) = delete;

        explicit operator bool() const { return admitted; }

    private:
        EditLock& lock;
        bool admitted = false;
    };

    /// Held by a thread other than the GUI thread while it reads or writes the parameters of modules. Any number may
    /// do so at once, and none makes an edit meanwhile. False while an edit is in progress, except inside a `Render`.
    class Visit {
    public:
        explicit Visit(EditLock& editLock);
        ~Visit();
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

        explicit operator bool() const { return admitted; }

    private:
        EditLock& lock;
        bool admitted = false;
    };

    /// The GUI thread's edits then also hold `mutex`, so that another thread can keep them off, as it must to save the
    /// modules, without silencing the audio. Call it before other threads see the lock.
    void setEditorMutex(std::recursive_mutex& mutex) { editorMutex = &mutex; }

private:
    std::recursive_mutex* editorMutex = nullptr;
    // Each side raises its own count before it reads the other's, so at least one of them sees the other.
    std::atomic<int> renderCount{0};
    std::atomic<int> editCount{0};
    /// The thread inside a `Render`, or no thread. It is only ever compared with the reading thread's own id, which
    /// only that thread writes here, and a thread always reads its own last write or a later one: so no order with
    /// the counts is needed.
    std::atomic<std::thread::id> renderingThread;
    static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the audio thread takes no lock");
};

} // namespace Mvn
