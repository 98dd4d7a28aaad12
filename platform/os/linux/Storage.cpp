/*
 * Supplies the Linux side of paths and file writing. Path texts pass through unconverted, and
 * links are resolved through std::filesystem with error codes. Files are written and swapped with
 * plain system calls, whose failure comes back as false.
 */
#include "platform/os/Files.h"
#include "platform/os/Native.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fendrel {
namespace {

/// More links in a row than this are taken for a circle, as the system itself does.
constexpr int kMaxLinksInARow = 40;

// write may take fewer bytes than asked, so the rest is offered again; a call that a signal
// interrupted (EINTR) is repeated.
bool writeAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written > 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
        else if (written == 0 || errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

std::filesystem::path toPath(std::string_view utf8) {
    return utf8;
}

std::string toUtf8(const std::filesystem::path& path) {
    return path.native();
}

std::filesystem::path followAllLinks(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    fs::path followed = path;
    std::error_code error;
    // weakly_canonical alone would leave a last link to nothing as it is, so the last part is
    // followed by hand: 40 links pass, the 41st gives an empty path.
    for (int links = 0; fs::is_symlink(fs::symlink_status(followed, error)); ++links) {
        const fs::path next = fs::read_symlink(followed, error);
        if (error || links == kMaxLinksInARow)
            return {};
        // A relative target counts from the link's own folder: /a/b with the target c leads to
        // /a/c.
        followed = next.is_absolute() ? next : followed.parent_path() / next;
    }
    // This follows the links of the part that exists.
    const fs::path canonical = fs::weakly_canonical(followed, error);
    return error ? fs::path() : canonical;
}

bool isLink(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

std::string contentRoot() {
    // The desktop standard has a relative value ignored.
    std::string root = environmentVariable("XDG_DATA_HOME");
    if (!root.starts_with('/'))
        root = environmentVariable("HOME") + "/.local/share";
    while (root.ends_with('/'))
        root.pop_back();
    return root;
}

bool Native::writeNewFile(const std::string& path, std::string_view bytes) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    const bool written = writeAll(file, bytes) && fdatasync(file) == 0;
    // close stands first in the test, so that it runs even after a failed write.
    return close(file) == 0 && written;
}

bool Native::replaceFile(const std::string& from, const std::string& to) {
    // Permissions are copied before the rename, so that the new file already has them when it
    // appears under the old name.
    if (struct stat old{}; stat(to.c_str(), &old) == 0)
        chmod(from.c_str(), old.st_mode & ALLPERMS);
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace Fendrel
