/*
 * Carries out the two commands of the tool, writing a folder into an archive and listing an
 * archive, and turns each outcome into an exit code. run picks the command and is the one place
 * where errors are caught; everything below it reports trouble by throwing, with WrongUsage kept
 * apart for mistakes in the arguments. pack checks its paths, gathers the names and parses the
 * JSON files before it creates an archive, then fills a partial file and renames it at the end.
 * list checks the magic bytes before it opens the archive and prints its entries.
 */
#include "tools/pack/Commands.h"

#include "engine/base/json/Parser.h"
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
using Fendrel::toUtf8;
using Mvn::ArchiveFormat::EntryFlags;

constexpr char kUsage[] = R"(usage: tarvo-pack pack FOLDER ARCHIVE [--scramble none|xor|substitute]
       tarvo-pack list ARCHIVE

pack  Writes every file below FOLDER into a new ARCHIVE, by default with substituted bytes.
      An ARCHIVE that exists is replaced once the new one is complete. Nothing is written while
      a .json, .json.win or .mvnp file of FOLDER does not parse as JSON.
list  Prints the size, the scrambling and the name of each entry.
)";

/// A mistake in the command line: one line, and the exit code of a wrong usage.
struct WrongUsage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Scrambling {
    std::string_view name;
    EntryFlags flags = EntryFlags::kPlain;
};

/// In the order in which a reader tests the flags.
constexpr Scrambling kScramblings[] = {
    {"xor", EntryFlags::kXor}, {"substitute", EntryFlags::kSubstituted}, {"none", EntryFlags::kPlain}};

// The match is exact, capitals included. An unknown name gives nothing, which flagsNamedOrThrow
// turns into an error.
std::optional<EntryFlags> flagsNamed(std::string_view name) {
    for (const Scrambling& scrambling : kScramblings) {
        if (scrambling.name == name)
            return scrambling.flags;
    }
    return std::nullopt;
}

// The first row whose bits are all set in `flags` wins, so an entry that has both scrambling flags
// is shown as xor. The result is used without a test for the end of the table, so the table needs
// a last row that matches whatever the others leave. A row without bits matches anything and would
// hide the rows after it.
std::string_view scramblingName(std::uint8_t flags) {
    const auto applies = [flags](const Scrambling& scrambling) {
        return (flags & scrambling.flags) == scrambling.flags;
    };
    return std::ranges::find_if(kScramblings, applies)->name;
}

EntryFlags flagsNamedOrThrow(std::string_view name) {
    if (const std::optional<EntryFlags> flags = flagsNamed(name))
        return *flags;
    throw WrongUsage("--scramble takes none, xor or substitute, not \"" + std::string(name) + "\"");
}

/// Where a JSON text stops parsing, counted from 1 as editors count, and the rest of that line.
struct SyntaxError {
    std::size_t line = 1;
    std::size_t column = 1;
    std::string near;
};

/// Nothing when the text holds one JSON value (what follows it is not read, as in the plug-in).
std::optional<SyntaxError> findSyntaxError(const std::string& text) {
    mvnjson::value ignored;
    std::string error;
    mvnjson::parse(ignored, text.data(), text.data() + text.size(), &error);
    if (error.empty())
        return std::nullopt;
    constexpr std::string_view kNear = " near: ";
    // Only what follows the marker is kept, because the line and column are counted from the text
    // itself below.
    const std::string near = error.substr(error.find(kNear) + kNear.size());

    // Without an error text the parser stops just after the byte at which it failed, or at the end of the text when it
    // ran out. The end is also just after a last byte that failed, which the error text then shows.
    const char* const first = text.data();
    const char* const last = first + text.size();
    const char* const end = mvnjson::parse(ignored, first, last, nullptr);
    // Stepping back one byte gives the byte that failed. There is no step when nothing was
    // consumed, as it would lead to before the text, nor when the text ran out, as the error then
    // lies at its end.
    const char* const failed = end == first || (end == last && near.empty()) ? end : end - 1;
    const auto lineStart = std::find(std::make_reverse_iterator(failed), std::make_reverse_iterator(first), '\n');
    return SyntaxError{.line = static_cast<std::size_t>(std::count(first, failed, '\n')) + 1,
                       .column = static_cast<std::size_t>(failed - lineStart.base()) + 1,
                       .near = near};
}

bool holdsJson(const std::string& name) {
    // The last extension of a .json.win file is win, so that kind is recognised by the end of its
    // name, in lower case only.
    return Mvn::hasExtension(name, "json") || Mvn::hasExtension(name, "mvnp") || name.ends_with(".json.win");
}

/// Throws for the first of `names` that holds JSON which the plug-in could not read, named as the user named the
/// folder.
void checkJson(Mvn::FileSystem& folder, const std::string& folderPath, const std::vector<std::string>& names) {
    const bool endsInSeparator = folderPath.ends_with('/') || folderPath.ends_with('\\');
    for (const std::string& name : names) {
        if (!holdsJson(name))
            continue;
        if (const std::optional<SyntaxError> error = findSyntaxError(folder.readFile(name))) {
            throw std::runtime_error(folderPath + (endsInSeparator ? "" : "/") + name + ":" +
                                     std::to_string(error->line) + ":" + std::to_string(error->column) +
                                     ": syntax error" + (error->near.empty() ? "" : " near: " + error->near));
        }
    }
}

/// Every file of the folder but the archive, which may lie inside it.
std::vector<std::string> namesToPack(Mvn::FileSystem& folder, const std::string& archivePath) {
    std::vector<std::string> names;
    const auto collect = [&](const std::string& name) {
        std::error_code ignored;
        // Compares the files themselves and not their spelling, so another path to the same
        // archive is recognised too. When the archive does not exist yet, the call reports an
        // error and returns false, and the file is kept.
        if (!fs::equivalent(toPath(folder.rootPath()) / toPath(name), toPath(archivePath), ignored))
            names.push_back(name);
    };
    folder.forEachFile(collect, "", Mvn::FileSystem::kAnyDepth);
    return names;
}

/// The archive while it is written. It is removed unless it was renamed.
struct PartialFile {
    // Clears away what an interrupted run may have left, so that the new archive does not start
    // from old content. A failure here throws and ends the command.
    explicit PartialFile(std::string name) : path(std::move(name)) { fs::remove(toPath(path)); }
    ~PartialFile() {
        // The error is dropped because this may run while another exception is on its way, and a
        // throw from a destructor would end the program. After a successful rename there is
        // nothing left to remove.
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
    // Made absolute first, since a bare name such as "content.pack" has no parent path of its own.
    // Its folder is then the current one.
    const fs::path archiveFolder = fs::absolute(toPath(archivePath)).parent_path();
    if (Mvn::pathKind(toUtf8(archiveFolder)) != Mvn::PathKind::Folder)
        throw std::runtime_error("there is no folder " + toUtf8(archiveFolder) + " to write " + archivePath + " into");
    if (Mvn::pathKind(archivePath) == Mvn::PathKind::Folder)
        throw std::runtime_error(archivePath + " is a folder, and ARCHIVE names a file");

    // Declared before the archive, and so destroyed after it: the archive object is gone by the
    // time the file is removed. The names are gathered after an old partial file is deleted and
    // before a new one is made, so it is not packed even when ARCHIVE lies inside FOLDER.
    const PartialFile partial(archivePath + ".partial");
    Mvn::PhysicalFileSystem folder(folderPath);
    const std::vector<std::string> names = namesToPack(folder, archivePath);
    if (names.empty())
        throw std::runtime_error(folderPath + " holds no files");
    checkJson(folder, folderPath, names);

    Mvn::VirtualFileSystem archive(partial.path);
    for (const std::string& name : names) {
        if (!archive.copyFrom(&folder, name, name, flags))
            throw std::runtime_error("cannot copy " + name + " into " + archivePath);
    }
    // Reached only when every file was copied. Until then an existing archive stays as it was, and
    // the partial file lies beside it, so the rename stays within one folder.
    fs::rename(toPath(partial.path), toPath(archivePath));
    out << "packed " << names.size() << " files into " << archivePath << '\n';
}

void list(const std::string& archivePath, std::ostream& out) {
    using Mvn::ArchiveFormat::kMagic;
    if (const Mvn::PathKind kind = Mvn::pathKind(archivePath); kind != Mvn::PathKind::File)
        throw std::runtime_error(archivePath + (kind == Mvn::PathKind::Missing  ? " does not exist"
                                                : kind == Mvn::PathKind::Folder ? " is a folder, not a packed archive"
                                                                                : " is not a file"));
    if (Mvn::InputFile(archivePath).read(0, kMagic.size()) != kMagic)
        throw std::runtime_error(archivePath + " is not a packed archive");

    Mvn::VirtualFileSystem archive(archivePath);
    const auto print = [&](const std::string& name) {
        // The name comes from this same archive, so an entry is expected; value() would throw if
        // there were none.
        const Mvn::VirtualFileSystem::Entry entry = archive.findEntry(name).value();
        // Prints the bytes that are really there: an entry of 1000 bytes of which 600 are present
        // shows 600 and is marked as cut short.
        out << entry.bytesPresent << '\t' << scramblingName(entry.flags) << '\t' << name
            << (entry.bytesPresent < entry.size ? "\t(cut short)\n" : "\n");
    };
    archive.forEachFile(print, "", Mvn::FileSystem::kAnyDepth);
}

/// The flags that a "pack" command asks for.
EntryFlags packFlags(const std::vector<std::string>& arguments) {
    // The command itself is counted, so 3 means "pack", FOLDER and ARCHIVE. Each check makes sure
    // of the arguments that the next one reads, and pack relies on the first for its two paths.
    if (arguments.size() < 3)
        throw WrongUsage("pack needs FOLDER and ARCHIVE");
    if (arguments.size() == 3)
        return EntryFlags::kSubstituted;
    if (arguments[3] != "--scramble")
        throw WrongUsage("unknown option \"" + arguments[3] + "\" (see --help)");
    if (arguments.size() == 4)
        throw WrongUsage("--scramble needs none, xor or substitute");
    if (arguments.size() > 5)
        throw WrongUsage("pack takes nothing after --scramble " + arguments[4]);
    return flagsNamedOrThrow(arguments[4]);
}

} // namespace

ExitCode run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
    if (arguments.empty()) {
        // Without arguments the usage text goes to the error stream with the code for wrong usage,
        // while --help prints it as normal output and succeeds.
        errors << kUsage;
        return kWrongUsage;
    }
    const std::string& command = arguments[0];
    try {
        if (command == "--help" || command == "-h") {
            out << kUsage;
        } else if (command == "pack") {
            // Read before pack is called, so a mistake in the options is reported before the disk
            // is touched.
            const EntryFlags flags = packFlags(arguments);
            pack(arguments[1], arguments[2], flags, out);
        } else if (command == "list") {
            if (arguments.size() != 2)
                throw WrongUsage("list needs one ARCHIVE");
            list(arguments[1], out);
        } else {
            throw WrongUsage("unknown command \"" + command + "\" (see --help)");
        }
        return kSuccess;
    } catch (const WrongUsage& error) {
        // This handler has to come before the general one, which would also catch WrongUsage and
        // return kFailure for it.
        errors << "tarvo-pack: " << error.what() << '\n';
        return kWrongUsage;
    } catch (const std::exception& error) {
        errors << "tarvo-pack: " << error.what() << '\n';
        return kFailure;
    }
}

} // namespace Pack
