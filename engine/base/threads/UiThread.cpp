/*
 * Compares the caller's thread id with the one recorded last; until one is recorded, every thread
 * gets false.
 */
#include "engine/base/threads/UiThread.h"

#include <atomic>
#include <thread>

namespace Fendrel {
namespace {

std::atomic<std::thread::id> uiThread;

} // namespace

void adoptUiThread() {
    uiThread = std::this_thread::get_id();
}

bool isUiThread() {
    return uiThread.load() == std::this_thread::get_id();
}

} // namespace Fendrel
