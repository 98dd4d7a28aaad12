// The rules for file names that all file systems and their users share. Any thread.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace Mvn {

/// Whether the last component ends in a dot and `extension`, in exactly that case. A leading dot begins no extension.
bool hasExtension(std::string_view name, std::string_view extension);
/// The same for a last component that ends before its first ':', which on Windows begins the name of one of the file's
/// data streams.
bool hasExtensionBeforeStream(std::string_view name, std::string_view extension);

/// Makes every run of slashes and backslashes one slash.
std::string normalizeSeparators(std::string_view name);

/// False for a name that is absolute or climbs above the root with "..", on this platform or any other.
bool staysBelowRoot(std::string_view name);

/// Whether any component is "..", with either kind of slash as the separator.
bool hasParentComponent(std::string_view name);

/// Lists a table of entry names as `FileSystem::forEachFile` does: those within the folder and depth, relative to it.
void reportListed(std::span<const std::string> entryNames, const std::function<void(const std::string&)>& report,
                  std::string_view folder, int depth);

} // namespace Mvn
