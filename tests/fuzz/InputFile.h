// Some formats are only ever read from a file. This puts each input where the parser will find it.
#pragma once

#include <string>
#include <string_view>

namespace Fuzz {

/// A folder of this process's own in the temporary folder, made on first use and removed at exit.
const std::string& scratchFolder();

/// A file in the scratch folder. Writing replaces its content, and aborts when it cannot.
class InputFile {
public:
    explicit InputFile(std::string_view name);

    void write(std::string_view bytes) const;
    const std::string& path() const { return filePath; }

private:
    std::string filePath;
};

} // namespace Fuzz
