// The places where a script may change files: the content folder, the user's folder, and what the user chose in one of
// the plug-in's file dialogs. A state or a preset that anyone may send brings a script, and that must not reach the
// rest of the user's files. GUI thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Mvn {

class WriteAreas {
public:
    /// The folder and everything below it.
    void addFolder(const std::string& path);
    /// That file alone.
    void addFile(const std::string& path);

    /// Links are followed on both sides, so none leads a change out of an area.
    bool allows(const std::string& path) const;

private:
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> files;
};

/// What the user chose in the file dialogs, kept with the script context whose dialogs they were: file systems that its
/// scripts make may change these later too.
struct ChosenByUser {
    std::shared_ptr<WriteAreas> areas = std::make_shared<WriteAreas>();
};

} // namespace Mvn
