/*
 * Answers the screen's size from an override while one is set, else asks the system anew on each
 * call.
 */
#include "platform/os/Screen.h"

#include "platform/os/Interceptor.h"
#include "platform/os/Native.h"

namespace Fendrel {
namespace {

Interceptor<std::optional<ScreenSize>> overriddenSize;

} // namespace

ScreenSize screenSize() {
    const std::optional<ScreenSize> size = overriddenSize.get();
    return size ? *size : Native::screenSize();
}

void overrideScreenSize(std::optional<ScreenSize> size) {
    overriddenSize.exchange(size);
}

} // namespace Fendrel
