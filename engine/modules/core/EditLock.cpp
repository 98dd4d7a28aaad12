#include "engine/modules/core/EditLock.h"

#include "engine/base/threads/UiThread.h"

#include <thread>

namespace Mvn {

EditLock::Edit::Edit(EditLock& editLock) : lock(editLock) {
    const bool isRendering = lock.renderingThread.load() == std::this_thread::get_id();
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
        lock.renderingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    else
        --lock.renderCount;
}

EditLock::Render::~Render() {
    if (!admitted)
        return;
    lock.renderingThread.store(std::thread::id(), std::memory_order_relaxed);
    --lock.renderCount;
}

EditLock::Visit::Visit(EditLock& editLock) : lock(editLock) {
    ++lock.renderCount;
    admitted = lock.editCount == 0 || lock.renderingThread.load() == std::this_thread::get_id();
}

EditLock::Visit::~Visit() {
    --lock.renderCount;
}

} // namespace Mvn
