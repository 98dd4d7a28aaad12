// The clipboard, dropped files and the file dialog of Windows.
#pragma once

#include "platform/kit/system/FileDialog.h"

#include <windows.h>

#include <shellapi.h>

namespace Kit::Win32 {

void writeClipboard(HWND owner, const std::string& text);
std::vector<std::string> pathsOf(HDROP drop);
/// Throws std::runtime_error when the dialog cannot be shown.
std::vector<std::string> showFileDialog(HWND owner, const FileDialog& request);

} // namespace Kit::Win32
