// A packed archive as a product or a user's expansion brings it. Every entry that it lists must read, and an entry
// appended to it must either read back whole, with every other entry as it was, or leave the file untouched.
#include "engine/project/file-systems/ArchiveFormat.h"
#include "engine/project/file-systems/FileSystem.h"
#include "tests/fuzz/InputFile.h"
#include "tests/fuzz/Target.h"

#include <fstream>
#include <iterator>
#include <map>

namespace {

constexpr const char* kAddedName = "added/entry.txt";
constexpr std::string_view kAddedBytes = "appended after the fuzzed records";

/// The whole entry, or nothing when it does not open.
std::optional<std::string> entryOf(Mvn::FileSystem& fileSystem, const std::string& name, bool inflate = false) {
    const std::unique_ptr<Mvn::FileSystem::Handle> handle = fileSystem.openFile(name);
    return handle ? std::optional(Mvn::FileSystem::readAll(*handle, inflate)) : std::nullopt;
}

std::string bytesOf(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

/// The scratch folder, which holds the entry to append.
std::unique_ptr<Mvn::FileSystem> sourceFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::InputFile("entry.txt").write(kAddedBytes);
    sourceFolder = Mvn::FileSystem::create(Fuzz::scratchFolder());
    Fuzz::expect(sourceFolder != nullptr, "the source folder opens");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::InputFile file("input.mvnz");
    file.write({reinterpret_cast<const char*>(data), size});

    std::map<std::string, std::optional<std::string>> before;
    {
        const std::unique_ptr<Mvn::FileSystem> archive = Mvn::FileSystem::create(file.path());
        Fuzz::expect(archive != nullptr, "any file opens as an archive");
        // The names as the file system holds them: a listing for scripts writes each '\' as '/', and a
        // whole-file read takes it for a separator.
        (void)archive->enumerate("*");
        std::vector<std::string> names;
        archive->forEachFile([&](const std::string& name) { names.push_back(name); }, "", Mvn::FileSystem::kAnyDepth);
        for (const std::string& name : names) {
            Fuzz::expect(archive->isFile(name), "a listed entry is a file");
            before[name] = entryOf(*archive, name);
            (void)entryOf(*archive, name, true);
        }
        (void)archive->listFiles("json", "", Mvn::FileSystem::kAnyDepth);

        const std::string original = bytesOf(file.path());
        const std::uint8_t flags = size > 0 ? data[0] : 0;
        if (!archive->copyFrom(sourceFolder.get(), "entry.txt", kAddedName, flags)) {
            Fuzz::expect(bytesOf(file.path()) == original, "a refused append leaves the file as it was");
            return 0;
        }
        Fuzz::expect(entryOf(*archive, kAddedName) == kAddedBytes, "an appended entry reads back");
    }

    const std::unique_ptr<Mvn::FileSystem> reopened = Mvn::FileSystem::create(file.path());
    Fuzz::expect(entryOf(*reopened, kAddedName) == kAddedBytes, "an appended entry is found again");
    for (const auto& [name, bytes] : before)
        if (name != kAddedName)
            Fuzz::expect(entryOf(*reopened, name) == bytes, "an append leaves the other entries alone");
    return 0;
}
