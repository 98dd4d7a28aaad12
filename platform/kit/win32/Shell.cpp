#include "platform/kit/win32/Shell.h"

#include "platform/kit/system/Window.h"
#include "platform/kit/win32/Com.h"
#include "platform/os/windows/WideText.h"

#include <shobjidl.h>

#include <cwchar>
#include <stdexcept>

namespace Kit::Win32 {
namespace {

using Fendrel::fromWide;
using Fendrel::toWide;
using Mode = FileDialog::Mode;

class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) : opened(OpenClipboard(owner)) {}
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    ~OpenedClipboard() {
        if (opened)
            CloseClipboard();
    }

    const bool opened;
};

/// Leaves the thread's COM state as the host had it.
class ComUse {
public:
    ComUse() = default;
    ComUse(const ComUse&) = delete;
    ComUse& operator=(const ComUse&) = delete;
    ~ComUse() {
        if (SUCCEEDED(result))
            CoUninitialize();
    }

private:
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
};

void require(HRESULT result) {
    if (FAILED(result))
        throw std::runtime_error("the file dialog failed");
}

void setFilters(IFileDialog& dialog, const FileDialog& request) {
    std::vector<std::pair<std::wstring, std::wstring>> texts;
    for (const auto& filter : request.filters)
        texts.emplace_back(toWide(filter.description), L"*." + toWide(filter.extension));
    std::vector<COMDLG_FILTERSPEC> filters;
    for (const auto& [description, pattern] : texts)
        filters.push_back({description.c_str(), pattern.c_str()});
    dialog.SetFileTypes(filters.size(), filters.data());
    dialog.SetDefaultExtension(toWide(request.filters.front().extension).c_str());
}

void setFolder(IFileDialog& dialog, const std::string& folder) {
    std::wstring path = toWide(folder);
    std::ranges::replace(path, L'/', L'\\');
    IShellItem* item = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&item))))
        dialog.SetFolder(Com<IShellItem>(item).get());
}

void configure(IFileDialog& dialog, const FileDialog& request) {
    FILEOPENDIALOGOPTIONS options = 0;
    require(dialog.GetOptions(&options));
    // The working directory is the host's.
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    if (request.mode == Mode::Folder)
        options |= FOS_PICKFOLDERS;
    if (request.allowMultiple && request.mode != Mode::Save)
        options |= FOS_ALLOWMULTISELECT;
    require(dialog.SetOptions(options));

    if (!request.title.empty())
        dialog.SetTitle(toWide(request.title).c_str());
    if (!request.filters.empty() && request.mode != Mode::Folder)
        setFilters(dialog, request);
    if (!request.initialFolder.empty())
        setFolder(dialog, request.initialFolder);
    if (!request.initialName.empty())
        dialog.SetFileName(toWide(request.initialName).c_str());
}

std::string pathOf(const Com<IShellItem>& item) {
    wchar_t* path = nullptr;
    require(item->GetDisplayName(SIGDN_FILESYSPATH, &path));
    return fromWide(Handle<wchar_t, CoTaskMemFree>(path).get());
}

std::vector<std::string> chosenPaths(IFileDialog& dialog) {
    IShellItem* item = nullptr;
    IFileOpenDialog* openDialog = nullptr;
    if (FAILED(dialog.QueryInterface(IID_PPV_ARGS(&openDialog)))) {
        require(dialog.GetResult(&item));
        return {pathOf(Com<IShellItem>(item))};
    }

    IShellItemArray* found = nullptr;
    require(Com<IFileOpenDialog>(openDialog)->GetResults(&found));
    const Com<IShellItemArray> items(found);
    DWORD count = 0;
    require(items->GetCount(&count));
    std::vector<std::string> paths;
    for (DWORD index = 0; index < count; ++index) {
        require(items->GetItemAt(index, &item));
        paths.push_back(pathOf(Com<IShellItem>(item)));
    }
    return paths;
}

} // namespace

void writeClipboard(HWND owner, const std::string& text) {
    const std::wstring wide = toWide(text);
    const OpenedClipboard clipboard(owner);
    const HGLOBAL memory = clipboard.opened ? GlobalAlloc(GHND, (wide.size() + 1) * sizeof(wchar_t)) : nullptr;
    if (!memory)
        return;
    std::ranges::copy(wide, static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    if (!EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory))
        GlobalFree(memory);
}

std::vector<std::string> pathsOf(HDROP drop) {
    constexpr UINT kAskForCount = 0xFFFFFFFF;
    std::vector<std::string> paths(DragQueryFileW(drop, kAskForCount, nullptr, 0));
    for (UINT index = 0; index < paths.size(); ++index) {
        std::wstring path(DragQueryFileW(drop, index, nullptr, 0), L'\0');
        DragQueryFileW(drop, index, path.data(), path.size() + 1);
        paths[index] = fromWide(path);
    }
    return paths;
}

std::vector<std::string> showFileDialog(HWND owner, const FileDialog& request) {
    const ComUse com;
    IFileDialog* made = nullptr;
    require(CoCreateInstance(request.mode == Mode::Save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                             CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made)));
    const Com<IFileDialog> dialog(made);
    configure(*dialog, request);

    const HRESULT result = dialog->Show(GetAncestor(owner, GA_ROOT));
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED) || result == S_FALSE)
        return {};
    require(result);
    return chosenPaths(*dialog);
}

} // namespace Kit::Win32

std::string Kit::readSystemClipboard() {
    const Win32::OpenedClipboard clipboard(nullptr);
    const HANDLE memory = clipboard.opened ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    const auto* units = static_cast<const wchar_t*>(memory ? GlobalLock(memory) : nullptr);
    if (!units)
        return {};
    // Another program wrote it, and may have left out the terminator.
    const std::wstring text(units, wcsnlen(units, GlobalSize(memory) / sizeof(wchar_t)));
    GlobalUnlock(memory);
    return Fendrel::fromWide(text);
}
