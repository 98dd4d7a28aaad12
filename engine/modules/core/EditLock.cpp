#include "engine/modules/core/EditLock.h"

#include "engine/base/threads/UiThread.h"

#include <cstdint>
#include <thread>

namespace Mvn {
namespace {

/// Tells the threads that are alive apart, and is never 0.
std::size_t currentThread() {
    thread_local const char marker = 0;
    return reinterpret_cast<std::uintptr_t>(&marker);
}

} // namespace

EditLock::Edit::Edit(EditLock& editLock) : lock(editLock) {
    const bool isRendering = lock.renderingThread == currentThread();
    if (!isRendering && lock.editorMutex != nullptr && Fendrel::isUiThread())
        editorTurn = std::unique_lock(*lock.editorMutex);
    ++lock.editCount;
    while (!isRendering && lock.renderCount != 0)
        std::this_thread::yield();
}

EditLock::Edit::~Edit() {
    --lock.editCount;
}

EditLock::Render::Render(EditLock& editLock) : lock(editLock) {
    ++lock.renderCount;
    admitted = lock.editCount == 0;
    if (admitted)
        lock.renderingThread = currentThread();
    else
        --lock.renderCount;
}

EditLock::Render::~Render() {
    if (!admitted)
        return;
    lock.renderingThread = 0;
    --lock.renderCount;
}

EditLock::Visit::Visit(EditLock& editLock) : lock(editLock) {
    ++lock.renderCount;
    admitted = lock.editCount == 0 || lock.renderingThread == currentThread();
}

EditLock::Visit::~Visit() {
    --lock.renderCount;
}

} // namespace Mvn
