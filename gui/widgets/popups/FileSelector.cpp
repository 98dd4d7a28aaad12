/*
 * Describes a system file dialog, runs it and tidies the paths that come back. run() checks the
 * style, builds the description, lets ask() repeat the dialog after failures, and then filters or
 * completes each path. The results stay until the next run.
 */
#include "gui/widgets/popups/FileSelector.h"

#include "engine/base/text/Ascii.h"
#include "platform/os/Messages.h"

#include <exception>

namespace Fendrel {
namespace {

// Indexed by FileSelector::Style, so the order must be the same.
constexpr Kit::FileDialog::Mode kModeOfStyle[] = {
    Kit::FileDialog::Mode::Open,
    Kit::FileDialog::Mode::Save,
    Kit::FileDialog::Mode::Folder,
};

/// Either slash separates, on every system. A root ("/", "C:\" or "C:") stays whole.
void splitInitialPath(std::string_view path, Kit::FileDialog& dialog) {
    const std::size_t driveLength = path.size() > 1 && path[1] == ':' ? 2 : 0;
    const std::size_t separator = path.find_last_of("/\\");
    // For "C:\songs\a.wav" the name starts at 9, which gives the folder "C:\songs" and the name
    // "a.wav". Without a separator, the name starts after the drive, if there is one.
    const std::size_t nameStart = separator == path.npos ? driveLength : separator + 1;
    // "C:\a.wav" keeps its separator, because 3 is not beyond 2 + 1, and the folder is "C:\". A
    // path without a separator also ends up here, so npos is never used as a length.
    const bool keepsSeparator = nameStart == path.size() || nameStart <= driveLength + 1;
    dialog.initialFolder = path.substr(0, keepsSeparator ? nameStart : separator);
    dialog.initialName = path.substr(nameStart);
}

bool userWantsRetry() {
    return showMessage({.title = "Error opening file selector",
                        .text = "An error occured while opening a file selector. Retry ?",
                        .icon = MessageIcon::warning,
                        .buttons = MessageButtons::yesNo}) == 0;
}

} // namespace

FileSelector::FileSelector(Kit::Frame& owner, int dialogStyle, std::vector<FileType> fileTypes, bool allowMultiple)
    : frame(&owner), style(dialogStyle), filters(std::move(fileTypes)), allowsMultiple(allowMultiple) {}

bool FileSelector::run(const std::string& title, std::string_view initialPath, bool convertBackslashes) {
    results.clear();
    // The style is an index into kModeOfStyle later, so it must be in range from here on.
    if (style < kOpenFile || style > kChooseFolder)
        return false;

    for (std::string& path : ask(describeDialog(title, initialPath))) {
        // With "wav" as the first type's save extension and no type for "txt", saving "take.txt"
        // gives "take.txt.wav". When opening, such a file is dropped.
        if (style != kChooseFolder && !filters.empty() && !matchesFilter(path)) {
            if (style == kOpenFile)
                continue;
            if (!filters.front().saveExtension.empty())
                path.append(".").append(filters.front().saveExtension);
        }
        if (convertBackslashes)
            std::ranges::replace(path, '\\', '/');
        results.push_back(std::move(path));
    }
    return !results.empty();
}

Kit::FileDialog FileSelector::describeDialog(const std::string& title, std::string_view initialPath) const {
    Kit::FileDialog dialog;
    dialog.mode = kModeOfStyle[style];
    dialog.title = title;
    dialog.allowMultiple = allowsMultiple;
    for (const FileType& type : filters)
        dialog.filters.push_back({type.description, type.extension});
    splitInitialPath(initialPath, dialog);
    return dialog;
}

std::vector<std::string> FileSelector::ask(const Kit::FileDialog& dialog) {
    // Ends when the dialog returns or the user declines; the empty list then makes run() answer
    // false.
    for (;;) {
        try {
            return frame->runFileDialog(dialog);
        } catch (const std::exception&) {
            if (!userWantsRetry())
                return {};
        }
    }
}

bool FileSelector::matchesFilter(std::string_view path) const {
    const std::size_t dot = path.rfind('.');
    if (dot == path.npos)
        return false;
    // Case is ignored for ASCII letters, so "A.WAV" matches "wav".
    const std::string extension = toLowerAscii(path.substr(dot + 1));
    return std::ranges::any_of(filters,
                               [&](const FileType& type) { return toLowerAscii(type.extension) == extension; });
}

} // namespace Fendrel
