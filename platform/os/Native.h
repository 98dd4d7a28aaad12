// What each system's folder supplies to the portable files of this one. Not for use elsewhere.
#pragma once

#include "platform/os/Messages.h"
#include "platform/os/Screen.h"

#include <string>
#include <string_view>

namespace Fendrel::Native {

/// The pressed button, `kNoButton` when the system's box failed, or nothing where the system has none.
std::optional<int> showMessage(const Message& message);
int openWithShell(const std::string& target);
ScreenSize screenSize();
/// See `keepLibraryBoxesOffTheDesktop`.
void keepLibraryBoxesOffTheDesktop();

/// Has the calling thread's message loop call `fired`. Null where the system has no such loop.
void* startTimer(int periodMs, void (*fired)(void* context), void* context);
void stopTimer(void* timer);

/// Creates a file that must not exist yet, and returns once its bytes are on the disk.
bool writeNewFile(const std::string& path, std::string_view bytes);
/// Puts one file in the place of another in a single step.
bool replaceFile(const std::string& from, const std::string& to);
unsigned processId();

/// The library that holds this code stays in memory until the process ends, whoever unloads it.
void keepLibraryLoaded();

} // namespace Fendrel::Native
