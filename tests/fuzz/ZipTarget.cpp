// A zip file as a user's expansion brings it. Every entry that it lists must be found and read, or refused whole.
#include "engine/project/file-systems/ZipFileSystem.h"
#include "tests/fuzz/InputFile.h"
#include "tests/fuzz/Target.h"

#include <iterator>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::InputFile file("input.zip");
    file.write({reinterpret_cast<const char*>(data), size});

    const std::unique_ptr<Mvn::FileSystem> zip = Mvn::FileSystem::create(file.path());
    Fuzz::expect(dynamic_cast<Mvn::ZipFileSystem*>(zip.get()) != nullptr, "a file named .zip opens as a zip file");
    // The names as the file system holds them: a listing for scripts writes each '\' as '/', and a
    // whole-file read takes it for a separator.
    (void)zip->enumerate("*");
    std::vector<std::string> names;
    zip->forEachFile([&](const std::string& name) { names.push_back(name); }, "", Mvn::FileSystem::kAnyDepth);
    for (const std::string& name : names) {
        Fuzz::expect(zip->isFile(name), "a listed entry is a file");
        const std::unique_ptr<Mvn::FileSystem::Handle> handle = zip->openFile(name);
        if (!handle)
            continue;
        handle->seek(0, Mvn::FileSystem::Handle::Origin::End);
        const std::int64_t entrySize = handle->tell();
        Fuzz::expect(std::ssize(Mvn::FileSystem::readAll(*handle, false)) == entrySize,
                     "an entry reads as long as it says");
        (void)Mvn::FileSystem::readAll(*handle, true);
    }
    (void)zip->listFiles("json", "", Mvn::FileSystem::kAnyDepth);
    return 0;
}
