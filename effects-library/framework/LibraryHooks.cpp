#include "effects-library/framework/LibraryHooks.h"

#include "platform/os/Paths.h"
#include "platform/os/Process.h"

#include <algorithm>
#include <fstream>

namespace Nimb::T7M {
namespace {

class T7File_stdio final : public T7File {
public:
    static std::unique_ptr<T7File> open(const std::string& path, Mode mode) {
        auto file = std::make_unique<T7File_stdio>();
        const std::filesystem::path location = Fendrel::toPath(path);
        std::error_code error;
        if (mode == Mode::read)
            file->size = static_cast<std::int64_t>(std::filesystem::file_size(location, error));
        const auto direction = mode == Mode::read ? std::ios::in : std::ios::out;
        if (error || file->stream.open(location, direction | std::ios::binary) == nullptr)
            return nullptr;
        return file;
    }

    std::int64_t getSize() const override { return size; }
    std::int64_t getPosition() override { return stream.pubseekoff(0, std::ios::cur); }
    bool seek(std::int64_t position) override { return position >= 0 && stream.pubseekpos(position) == position; }

    std::int64_t read(std::span<char> buffer) override {
        return stream.sgetn(buffer.data(), std::clamp<std::int64_t>(size - getPosition(), 0, std::ssize(buffer)));
    }

    bool write(std::string_view bytes) override {
        return stream.sputn(bytes.data(), std::ssize(bytes)) == std::ssize(bytes) && stream.pubsync() == 0;
    }

private:
    std::filebuf stream;
    std::int64_t size = 0;
};

std::unique_ptr<T7PathHandler> createDefaultPathHandler() {
    return std::make_unique<DefaultT7PathHandler>();
}

} // namespace

std::unique_ptr<T7File> DefaultT7PathHandler::open(const std::string& path) {
    return T7LibraryHooks::openFile(path, T7File::Mode::read);
}

void T7debugLog(std::string_view line) {
    constexpr std::size_t kLongestLine = 1022;
    Fendrel::writeDebugOutput("[T7] " + std::string(line.substr(0, kLongestLine)) + '\n');
}

std::unique_ptr<T7PathHandler> (*T7LibraryHooks::createPathHandler)() = createDefaultPathHandler;
void (*T7LibraryHooks::debugLog)(std::string_view) = T7debugLog;
std::unique_ptr<T7File> (*T7LibraryHooks::openFile)(const std::string&, T7File::Mode) = T7File_stdio::open;

} // namespace Nimb::T7M
