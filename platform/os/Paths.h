// Paths are UTF-8 texts everywhere in the system. These convert at the edge, where the standard library is called.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Fendrel {

/// Never throws on malformed UTF-8: such a path names no file.
std::filesystem::path toPath(std::string_view utf8);

/// Separators stay as they are.
std::string toUtf8(const std::filesystem::path& path);

/// Where a path leads once every link on its way is followed (on Windows also every junction), also a last one that
/// leads to nothing yet: a file made through it would be made at the link's target. What does not exist is kept as it
/// is written. Empty when that cannot be told, as for a circle of links.
std::filesystem::path followAllLinks(const std::filesystem::path& path);

/// Whether the path's last part is a link (on Windows also a junction or another reparse point), which is not followed.
bool isLink(const std::filesystem::path& path);

/// Whether the path, with its links followed, is the root or lies below it. `followedRoot` has its links followed.
bool leadsBelow(const std::filesystem::path& path, const std::filesystem::path& followedRoot);

/// Whether `root` / `relative` still lies at or below the root once every link on the way down from the root is
/// followed. `relative` holds no "..". Most ways pass no link, and are not followed.
bool linksStayBelow(const std::filesystem::path& root, const std::filesystem::path& relative);

/// `folder` and `name` with the system's separator between them; an empty name gives the folder with one at its end.
std::string joinPath(std::string_view folder, std::string_view name);

} // namespace Fendrel
