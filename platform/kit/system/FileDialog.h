// What to ask in the system's file dialog. Frame::runFileDialog shows it.
#pragma once

#include <string>
#include <vector>

namespace Kit {

struct FileDialog {
    enum class Mode { Open, Save, Folder };

    struct Filter {
        std::string description;
        /// Without the dot.
        std::string extension;
    };

    Mode mode = Mode::Open;
    std::string title;
    std::string initialFolder;
    std::string initialName;
    /// The first is chosen at the start.
    std::vector<Filter> filters;
    bool allowMultiple = false;
};

} // namespace Kit
