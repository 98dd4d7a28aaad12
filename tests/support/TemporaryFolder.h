// A fresh folder for the files of one test, removed with all its content afterwards. Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace Testing {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    /// The folder itself, with forward slashes and none at the end.
    const std::string& path() const { return root; }
    std::string path(std::string_view name) const;

    /// Writes a file, making the folders that lead to it, and returns its path.
    std::string write(std::string_view name, std::string_view bytes) const;
    /// The bytes of a file; empty when there is none.
    std::string read(std::string_view name) const;
    bool contains(std::string_view name) const;

private:
    std::string root;
};

} // namespace Testing
