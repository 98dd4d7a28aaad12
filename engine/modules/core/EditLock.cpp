/*
 * Edits and visits each raise their own count before reading the other side's; an edit then waits
 * until the renders and visits are over, while a visit is merely refused.
 */
#include "engine/modules/core/EditLock.h"

#include "engine/base/threads/UiThread.h"

#include <thread>

namespace Mvn {

EditLock::Edit::Edit(EditLock& editLock) : lock(editLock) {
    const bool isRendering = lock.renderingThread.load() == std::this_thread::get_id();
    // Comes before the count, so that waiting for this mutex silences no audio.
    if (!isRendering && lock.editorMutex != nullptr && Fendrel::isUiThread())
        editorTurn = std::unique_lock(*lock.editorMutex);
    ++lock.editCount;
    while (!isRendering && lock.renderCount != 0)
        std::this_thread::yield();
}

EditLock::Edit::~Edit() {
    --lock.editCount;
}

EditLock::Visit::Visit(EditLock& editLock) : lock(editLock) {
    ++lock.renderCount;
    admitted = lock.editCount == 0 || lock.renderingThread.load() == std::this_thread::get_id();
}

EditLock::Visit::~Visit() {
    --lock.renderCount;
}

} // namespace Mvn
