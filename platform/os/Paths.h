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

/// `folder` and `name` with the system's separator between them; an empty name gives the folder with one at its end.
std::string joinPath(std::string_view folder, std::string_view name);

} // namespace Fendrel
