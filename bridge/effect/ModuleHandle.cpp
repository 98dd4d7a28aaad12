/*
 * Keeps a list of the module handles that exist, entered on construction and left on destruction
 * under one mutex, so that they can be counted.
 */
#include "bridge/effect/ModuleHandle.h"

#include <cfenv>

namespace juce {
namespace {

std::mutex liveHandlesMutex;
std::vector<const ModuleHandle*> liveHandles;

} // namespace

ModuleHandle::ModuleHandle(Entry entryFunction) : entry(std::move(entryFunction)) {
    const std::scoped_lock lock(liveHandlesMutex);
    liveHandles.push_back(this);
}

ModuleHandle::~ModuleHandle() {
    const std::scoped_lock lock(liveHandlesMutex);
    std::erase(liveHandles, this);
    // Puts the floating-point environment, such as the rounding mode, back to its default on the
    // thread that drops the last reference.
    std::fesetenv(FE_DFL_ENV);
}

std::size_t ModuleHandle::countLiveHandles() {
    const std::scoped_lock lock(liveHandlesMutex);
    return liveHandles.size();
}

} // namespace juce
