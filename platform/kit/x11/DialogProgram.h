// X11 has no file dialog, so the desktop's dialog program shows one. It is started directly, without a shell.
#pragma once

#include "platform/kit/system/FileDialog.h"

#include <functional>

namespace Kit::X11 {

/// Calls `keepWaiting` many times a second until the user is done; when it answers false the dialog is closed.
/// Throws std::runtime_error when no dialog program is installed.
std::vector<std::string> runDialogProgram(const FileDialog& dialog, const std::function<bool()>& keepWaiting);

} // namespace Kit::X11
