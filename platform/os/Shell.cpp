/*
 * Hands each open request to the interceptor if one is set, else to the desktop.
 */
#include "platform/os/Shell.h"

#include "platform/os/Interceptor.h"
#include "platform/os/Native.h"

namespace Fendrel {
namespace {

Interceptor<ShellInterceptor> interceptor;

} // namespace

int openWithShell(const std::string& target) {
    // The local copy stays valid if the interceptor is exchanged during the call.
    const ShellInterceptor open = interceptor.get();
    return open ? open(target) : Native::openWithShell(target);
}

ShellInterceptor interceptShellOpen(ShellInterceptor open) {
    return interceptor.exchange(std::move(open));
}

} // namespace Fendrel
