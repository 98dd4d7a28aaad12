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

} // namespace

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
