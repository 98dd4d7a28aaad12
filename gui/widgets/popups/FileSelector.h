// Asks the user for files or a folder with the system's dialog. GUI thread only.
#pragma once

#include "platform/kit/views/Frame.h"

namespace Fendrel {

class FileSelector {
public:
    /// Scripts pass these numbers. With any other, no dialog is shown.
    enum Style : int { kOpenFile, kSaveFile, kChooseFolder };

    /// Extensions come without their dot.
    struct FileType {
        std::string description;
        std::string extension;
        /// That of the first type is added to a name to save under that has none of the types' extensions.
        std::string saveExtension{};
    };

    FileSelector(Kit::Frame& owner, int dialogStyle, std::vector<FileType> fileTypes, bool allowMultiple);

    /// Waits for the user; true when there are results. When the dialog cannot be shown, the user may retry.
    /// `initialPath` is a folder when it ends with a separator, and otherwise a file that is proposed.
    bool run(const std::string& title, std::string_view initialPath, bool convertBackslashes);
    /// Of files to open, only those of the given types, if any types were given.
    const std::vector<std::string>& getResults() const { return results; }

private:
    Kit::FileDialog describeDialog(const std::string& title, std::string_view initialPath) const;
    std::vector<std::string> ask(const Kit::FileDialog& dialog);
    bool matchesFilter(std::string_view path) const;

    Kit::Ref<Kit::Frame> frame;
    int style = kOpenFile;
    std::vector<FileType> filters;
    bool allowsMultiple = false;
    std::vector<std::string> results;
};

} // namespace Fendrel
