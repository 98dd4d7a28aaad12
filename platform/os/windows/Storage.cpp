#include "platform/os/Files.h"
#include "platform/os/Native.h"
#include "platform/os/Paths.h"
#include "platform/os/windows/WideText.h"

#include <algorithm>
#include <windows.h>

namespace Fendrel {
namespace {

bool writeAll(HANDLE file, std::string_view bytes) {
    constexpr std::size_t kLongestWrite = 1 << 24;
    while (!bytes.empty()) {
        const auto wanted = static_cast<DWORD>(std::min(bytes.size(), kLongestWrite));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), wanted, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

/// The path of an existing file or folder with every link and junction followed; empty when it cannot be opened.
std::filesystem::path finalPath(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
    if (length >= name.size()) {
        name.resize(length);
        length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    if (length == 0 || length >= name.size())
        return {};
    name.resize(length);
    // The answer is in the long form, "\\?\C:\..." or "\\?\UNC\server\...".
    if (name.starts_with(L"\\\\?\\UNC\\"))
        name.replace(0, 8, L"\\\\");
    else if (name.starts_with(L"\\\\?\\"))
        name.erase(0, 4);
    return name;
}

} // namespace

std::filesystem::path followAllLinks(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path existing = fs::absolute(path, error).lexically_normal();
    if (error)
        return {};
    // The part that does not exist yet, below the part that does.
    fs::path rest;
    while (GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!existing.has_relative_path())
            return existing / rest;
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    // A link that leads to nothing has attributes of its own, and cannot be opened: where it leads is unknown.
    const fs::path followed = finalPath(existing);
    if (followed.empty())
        return {};
    return rest.empty() ? followed : (followed / rest).lexically_normal();
}

bool isLink(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::filesystem::path toPath(std::string_view utf8) {
    std::wstring wide = toWide(utf8);
    const bool malformed = !utf8.empty() && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                                                static_cast<int>(utf8.size()), nullptr, 0) == 0;
    // U+FFFD in the place of a bad byte could name a file that is really there. No file name holds a '|'.
    if (malformed)
        std::ranges::replace(wide, L'\uFFFD', L'|');
    return wide;
}

std::string toUtf8(const std::filesystem::path& path) {
    return fromWide(path.native());
}

std::string contentRoot() {
    return "C:/ProgramData";
}

bool Native::writeNewFile(const std::string& path, std::string_view bytes) {
    const HANDLE file =
        CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool written = writeAll(file, bytes) && FlushFileBuffers(file);
    return CloseHandle(file) && written;
}

bool Native::replaceFile(const std::string& from, const std::string& to) {
    return MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           0;
}

} // namespace Fendrel
