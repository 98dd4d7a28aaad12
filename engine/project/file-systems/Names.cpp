/*
 * Judges names as text alone and never touches the disk. The extension tests first cut a name to
 * its last component, while the root test walks the components and counts levels. Slash and
 * backslash both separate, except that `staysBelowRoot` also tries the slash alone and
 * `reportListed` expects names that use '/'.
 */
#include "engine/project/file-systems/Names.h"

#include <algorithm>

namespace Mvn {
namespace {

constexpr std::string_view kSeparators = "/\\";

bool isSeparator(char character) {
    return kSeparators.find(character) != kSeparators.npos;
}

/// Whether ".." ever leads above the start when the name is split at these separators.
bool climbsOut(std::string_view name, std::string_view separators) {
    int level = 0;
    // The loop stops at the first negative level, because "../a" would end at level 0 again
    // although it has left the root. For "a/../../b" the level goes 1, 0, -1.
    for (std::size_t start = 0; start < name.size() && level >= 0;) {
        const std::size_t end = std::min(name.find_first_of(separators, start), name.size());
        const std::string_view component = name.substr(start, end - start);
        if (component == "..")
            --level;
        else if (!component.empty() && component != ".")
            ++level;
        start = end + 1;
    }
    return level < 0;
}

std::string_view lastComponent(std::string_view name) {
    // Without a separator, npos + 1 wraps to 0 and the whole name is kept.
    return name.substr(name.find_last_of(kSeparators) + 1);
}

bool fileNameHasExtension(std::string_view fileName, std::string_view extension) {
    const std::size_t dot = fileName.rfind('.');
    // ".." is excluded by name, since an empty `extension` would match what follows its last dot.
    return dot != fileName.npos && dot != 0 && fileName != ".." && fileName.substr(dot + 1) == extension;
}

} // namespace

bool hasExtension(std::string_view name, std::string_view extension) {
    return fileNameHasExtension(lastComponent(name), extension);
}

bool hasExtensionBeforeStream(std::string_view name, std::string_view extension) {
    const std::string_view fileName = lastComponent(name);
    return fileNameHasExtension(fileName.substr(0, fileName.find(':')), extension);
}

std::string normalizeSeparators(std::string_view name) {
    std::string normal;
    for (const char character : name) {
        if (!isSeparator(character))
            normal += character;
        else if (!normal.ends_with('/'))
            normal += '/';
    }
    return normal;
}

bool staysBelowRoot(std::string_view name) {
    const bool hasDrive = name.size() >= 2 && name[1] == ':';
    // A NUL ends a name early in a system call, so the name opened would differ from the one
    // checked here.
    if (hasDrive || name.find_first_of(kSeparators) == 0 || name.find('\0') != name.npos)
        return false;
    // A backslash separates on Windows and is part of a name elsewhere; neither reading may lead outside.
    return !climbsOut(name, kSeparators) && !climbsOut(name, "/");
}

bool hasParentComponent(std::string_view name) {
    // The added slashes let one search find ".." at either end too. "a/../b" counts here, although
    // `staysBelowRoot` accepts it.
    return ('/' + normalizeSeparators(name) + '/').find("/../") != std::string::npos;
}

void reportListed(std::span<const std::string> entryNames, const std::function<void(const std::string&)>& report,
                  std::string_view folder, int depth) {
    if (folder.ends_with('/'))
        folder.remove_suffix(1);
    // The closing '/' keeps the folder "pre" from matching "presets/x".
    const std::string prefix = folder.empty() ? std::string() : std::string(folder) + '/';
    for (const std::string& entryName : entryNames) {
        if (!entryName.starts_with(prefix))
            continue;
        const std::string name = entryName.substr(prefix.size());
        // The slashes left in the name are the folders below `folder`: "b/c.txt" has one, so depth
        // 0 leaves it out and depth 1 reports it.
        if (depth < 0 || std::ranges::count(name, '/') <= depth)
            report(name);
    }
}

} // namespace Mvn
