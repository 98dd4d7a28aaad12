#include "tools/pack/Commands.h"

#include "engine/project/file-systems/ArchiveFormat.h"
#include "engine/project/file-systems/DiskFiles.h"
#include "engine/project/file-systems/Names.h"
#include "engine/project/file-systems/PhysicalFileSystem.h"
#include "engine/project/file-systems/VirtualFileSystem.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <ostream>

namespace Pack {
namespace {

namespace fs = std::filesystem;
using Fendrel::toPath;
using Mvn::ArchiveFormat::EntryFlags;

constexpr char kUsage[] = R"(usage: tarvo-pack pack FOLDER ARCHIVE [--scramble none|xor|substitute]
       tarvo-pack list ARCHIVE

pack  Writes every file below FOLDER into a new ARCHIVE, by default with substituted bytes.
      An ARCHIVE that exists is replaced once the new one is complete.
list  Prints the size, the scrambling and the name of each entry.
)";

struct Scrambling {
    std::string_view name;
    EntryFlags flags = EntryFlags::kPlain;
};

/// In the order in which a reader tests the flags.
constexpr Scrambling kScramblings[] = {
    {"xor", EntryFlags::kXor}, {"substitute", EntryFlags::kSubstituted}, {"none", EntryFlags::kPlain}};

std::optional<EntryFlags> flagsNamed(std::string_view name) {
    for (const Scrambling& scrambling : kScramblings) {
        if (scrambling.name == name)
            return scrambling.flags;
    }
    return std::nullopt;
}

std::string_view scramblingName(std::uint8_t flags) {
    const auto applies = [flags](const Scrambling& scrambling) {
        return (flags & scrambling.flags) == scrambling.flags;
    };
    return std::ranges::find_if(kScramblings, applies)->name;
}

/// Every file of the folder but the archive, which may lie inside it.
std::vector<std::string> namesToPack(Mvn::FileSystem& folder, const std::string& archivePath) {
    std::vector<std::string> names;
    const auto collect = [&](const std::string& name) {
        std::error_code ignored;
        if (!fs::equivalent(toPath(folder.rootPath()) / toPath(name), toPath(archivePath), ignored))
            names.push_back(name);
    };
    folder.forEachFile(collect, "", Mvn::FileSystem::kAnyDepth);
    return names;
}

/// The archive while it is written. It is removed unless it was renamed.
struct PartialFile {
    explicit PartialFile(std::string name) : path(std::move(name)) { fs::remove(toPath(path)); }
    ~PartialFile() {
        std::error_code ignored;
        fs::remove(toPath(path), ignored);
    }

    const std::string path;
};

void pack(const std::string& folderPath, const std::string& archivePath, EntryFlags flags, std::ostream& out) {
    if (Mvn::pathKind(folderPath) != Mvn::PathKind::Folder)
        throw std::runtime_error(folderPath + " is not a folder");
    if (Mvn::hasExtension(archivePath, "zip"))
        throw std::runtime_error(archivePath + " would be read as a zip file");

    const PartialFile partial(archivePath + ".partial");
    Mvn::PhysicalFileSystem folder(folderPath);
    const std::vector<std::string> names = namesToPack(folder, archivePath);
    if (names.empty())
        throw std::runtime_error(folderPath + " holds no files");

    Mvn::VirtualFileSystem archive(partial.path);
    for (const std::string& name : names) {
        if (!archive.copyFrom(&folder, name, name, flags))
            throw std::runtime_error("cannot copy " + name + " into " + archivePath);
    }
    fs::rename(toPath(partial.path), toPath(archivePath));
    out << "packed " << names.size() << " files into " << archivePath << '\n';
}

void list(const std::string& archivePath, std::ostream& out) {
    using Mvn::ArchiveFormat::kMagic;
    if (Mvn::InputFile(archivePath).read(0, kMagic.size()) != kMagic)
        throw std::runtime_error(archivePath + " is not a packed archive");

    Mvn::VirtualFileSystem archive(archivePath);
    const auto print = [&](const std::string& name) {
        const Mvn::VirtualFileSystem::Entry entry = archive.findEntry(name).value();
        out << entry.bytesPresent << '\t' << scramblingName(entry.flags) << '\t' << name
            << (entry.bytesPresent < entry.size ? "\t(cut short)\n" : "\n");
    };
    archive.forEachFile(print, "", Mvn::FileSystem::kAnyDepth);
}

/// The flags that a well-formed "pack" command asks for.
std::optional<EntryFlags> packFlags(const std::vector<std::string>& arguments) {
    if (arguments.size() < 3 || arguments[0] != "pack")
        return std::nullopt;
    if (arguments.size() == 3)
        return EntryFlags::kSubstituted;
    return arguments.size() == 5 && arguments[3] == "--scramble" ? flagsNamed(arguments[4]) : std::nullopt;
}

} // namespace

ExitCode run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
    try {
        if (const std::optional<EntryFlags> flags = packFlags(arguments)) {
            pack(arguments[1], arguments[2], *flags, out);
        } else if (arguments.size() == 2 && arguments[0] == "list") {
            list(arguments[1], out);
        } else if (arguments.size() == 1 && arguments[0] == "--help") {
            out << kUsage;
        } else {
            errors << kUsage;
            return kWrongUsage;
        }
        return kSuccess;
    } catch (const std::exception& error) {
        errors << "tarvo-pack: " << error.what() << '\n';
        return kFailure;
    }
}

} // namespace Pack
