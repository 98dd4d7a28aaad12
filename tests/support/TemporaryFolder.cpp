/*
 * Makes a randomly named folder under the system's temporary one and deletes it with the object.
 * Its location is kept as a string, which `path` extends and the file operations turn back into a
 * native path.
 */
#include "tests/support/TemporaryFolder.h"

#include "platform/os/Paths.h"

#include <fstream>
#include <random>
#include <sstream>

namespace Testing {

namespace fs = std::filesystem;
using Fendrel::toPath;

TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    fs::path folder;
    // `create_directory` answers false for a folder that exists already, so a name in use leads to
    // another draw. Other failures throw.
    do
        folder = fs::temp_directory_path() / ("tarvo-test-" + std::to_string(random()));
    while (!fs::create_directory(folder));

    const std::u8string text = folder.generic_u8string();
    root.assign(text.begin(), text.end());
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(toPath(root), ignored);
}

std::string TemporaryFolder::path(std::string_view name) const {
    return root + '/' + std::string(name);
}

std::string TemporaryFolder::write(std::string_view name, std::string_view bytes) const {
    const fs::path file = toPath(path(name));
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return path(name);
}

std::string TemporaryFolder::read(std::string_view name) const {
    std::ostringstream bytes;
    bytes << std::ifstream(toPath(path(name)), std::ios::binary).rdbuf();
    return bytes.str();
}

bool TemporaryFolder::contains(std::string_view name) const {
    return fs::exists(toPath(path(name)));
}

} // namespace Testing
