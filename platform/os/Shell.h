// Opens a file or a web address with the program that the user has chosen for it. GUI thread.
#pragma once

#include <functional>
#include <string>

namespace Fendrel {

/// Results above this mean that the associated program was started.
constexpr int kLastShellError = 32;

/// No command interpreter sees `target`. When Windows knows no program for it, the user is asked to pick one, and the
/// result is 1 if that dialog came up, else 0.
int openWithShell(const std::string& target);

/// Has `open` receive every request in the desktop's place; an empty function ends that. Returns the one before.
using ShellInterceptor = std::function<int(const std::string&)>;
ShellInterceptor interceptShellOpen(ShellInterceptor open);

} // namespace Fendrel
