/*
 * Tells whether a path stays within a folder once its links are followed, and skips that
 * resolution for a path below a root where no step is a link.
 */
#include "platform/os/Paths.h"

#include <algorithm>

namespace Fendrel {
namespace {

namespace fs = std::filesystem;

bool passesALink(const fs::path& root, const fs::path& relative) {
    fs::path step = root;
    return std::ranges::any_of(relative, [&step](const fs::path& part) { return isLink(step /= part); });
}

} // namespace

bool leadsBelow(const fs::path& path, const fs::path& followedRoot) {
    const fs::path reached = followAllLinks(path);
    if (followedRoot.empty() || reached.empty())
        return false;
    // Whole parts are compared: against the root /a/b, /a/bc gives "../bc" and fails, while the
    // root itself gives "." and passes.
    const fs::path inside = reached.lexically_relative(followedRoot);
    return !inside.empty() && *inside.begin() != "..";
}

bool linksStayBelow(const fs::path& root, const fs::path& relative) {
    return !passesALink(root, relative) || leadsBelow(relative.empty() ? root : root / relative, followAllLinks(root));
}

std::string joinPath(std::string_view folder, std::string_view name) {
    return toUtf8(toPath(folder) / toPath(name));
}

} // namespace Fendrel
