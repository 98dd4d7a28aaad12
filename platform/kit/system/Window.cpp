/*
 * Sends createInside to a factory set by interceptCreation, or to the system's createNative when
 * there is none.
 */
#include "platform/kit/system/Window.h"

namespace Kit {
namespace {

Window::Factory standIn = nullptr;

} // namespace

Ref<Window> Window::createInside(void* nativeParent, Point size) {
    return (standIn ? standIn : createNative)(nativeParent, size);
}

Window::Factory Window::interceptCreation(Factory factory) {
    return std::exchange(standIn, factory);
}

} // namespace Kit
