/*
 * Gives the process one scratch folder, made by the first call that needs it, and writes inputs to
 * files inside it. A write that fails ends the run through expect().
 */
#include "tests/fuzz/InputFile.h"

#include "tests/fuzz/Target.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace Fuzz {
namespace {

class Scratch {
public:
    Scratch() : folder(std::filesystem::temp_directory_path() / ("fuzz-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder);
    }
    ~Scratch() {
        // With an error code, a failed removal cannot throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path folder;
    // Built from folder, so it must stay declared after it.
    const std::string path = folder.string();
};

} // namespace

const std::string& scratchFolder() {
    static const Scratch scratch;
    return scratch.path;
}

InputFile::InputFile(std::string_view name) : filePath((std::filesystem::path(scratchFolder()) / name).string()) {}

void InputFile::write(std::string_view bytes) const {
    std::ofstream stream(filePath, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still reaches the check below.
    stream.close();
    expect(!stream.fail(), "the input file can be written");
}

} // namespace Fuzz
