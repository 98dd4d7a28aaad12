/*
 * Finds the directory of a zip file from its end, turns it into a list of entries, and unpacks
 * single entries on request. The constructor runs the chain from findEndRecord through
 * readDirectoryBytes to parseDirectory, where zip64 blocks replace 32-bit values that did not fit.
 * A failure along the way ends in an empty list, not an error. Later, extract goes back to the
 * file with an entry's header offset and checks the result against the directory's size and
 * checksum.
 */
#include "engine/project/file-systems/ZipReader.h"

#include "engine/base/text/Compression.h"
#include "engine/base/text/LittleEndian.h"

#include <zlib.h>

#include <algorithm>

namespace Mvn {
namespace {

using Fendrel::readLittleEndian;
using std::uint16_t, std::uint32_t, std::uint64_t;

// Describes a number by its type and its byte offset in a record, so that the tables below can
// mirror the layout of the format.
template <typename T>
struct Field {
    std::size_t offset = 0;
    T in(std::string_view record) const { return readLittleEndian<T>(record, offset); }
};

namespace EndRecord {
constexpr std::string_view kSignature = "PK\5\6";
constexpr std::size_t kBytes = 22;
constexpr std::size_t kMaxCommentBytes = 0xFFFF;
constexpr Field<uint32_t> kDirectorySize{12}, kDirectoryOffset{16};
constexpr Field<uint16_t> kCommentLength{20};
} // namespace EndRecord

namespace Zip64Locator {
constexpr std::string_view kSignature = "PK\6\7";
constexpr std::size_t kBytes = 20;
constexpr Field<uint64_t> kEndRecordOffset{8};
} // namespace Zip64Locator

namespace Zip64EndRecord {
constexpr std::string_view kSignature = "PK\6\6";
constexpr std::size_t kBytes = 56;
constexpr Field<uint64_t> kDirectorySize{40}, kDirectoryOffset{48};
} // namespace Zip64EndRecord

namespace DirectoryRecord {
constexpr std::string_view kSignature = "PK\1\2";
constexpr std::size_t kBytes = 46;
constexpr Field<uint16_t> kFlags{8}, kMethod{10}, kNameLength{28}, kExtraLength{30}, kCommentLength{32};
constexpr Field<uint32_t> kCrc{16}, kStoredSize{20}, kSize{24}, kAttributes{38}, kHeaderOffset{42};
} // namespace DirectoryRecord

namespace ExtraBlock {
constexpr std::size_t kBytes = 4;
constexpr Field<uint16_t> kId{0}, kLength{2};
constexpr uint16_t kZip64Id = 1;
} // namespace ExtraBlock

namespace LocalHeader {
constexpr std::string_view kSignature = "PK\3\4";
constexpr std::size_t kBytes = 30;
constexpr Field<uint16_t> kNameLength{26}, kExtraLength{28};
} // namespace LocalHeader

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kEncryptedFlag = 1;
constexpr uint32_t kFolderAttribute = 0x10;
/// Stands in a 32-bit field whose value is in the zip64 block.
constexpr uint32_t kSeeZip64 = 0xFFFFFFFF;

/// The end record is the last thing in the file but for a comment, which may itself hold the signature.
std::optional<uint64_t> findEndRecord(InputFile& file) {
    using namespace EndRecord;
    // The tail is at most 22 + 65535 = 65557 bytes. The minimum keeps the subtraction from
    // wrapping below zero in a smaller file.
    const uint64_t tailOffset = file.size() - std::min<uint64_t>(file.size(), kBytes + kMaxCommentBytes);
    const std::string tail = file.read(tailOffset, file.size());
    // Searches backwards from the last byte. With a 100-byte comment the true record has 122 bytes
    // from its start to the end of the file, which satisfies 22 + 100.
    for (std::size_t offset = tail.size(); offset-- > 0;) {
        const std::string_view record = std::string_view(tail).substr(offset);
        // The size test also turns away a signature too near the end: fewer than 22 bytes can't
        // pass, whatever comment length is read.
        if (record.starts_with(kSignature) && record.size() >= kBytes + kCommentLength.in(record))
            return tailOffset + offset;
    }
    return std::nullopt;
}

std::string readDirectoryBytes(InputFile& file) {
    const std::optional<uint64_t> endOffset = findEndRecord(file);
    if (!endOffset)
        return {};
    // The zip64 locator takes the 20 bytes just before the end record. Without this test the
    // subtraction could wrap.
    if (*endOffset >= Zip64Locator::kBytes) {
        const std::string locator = file.read(*endOffset - Zip64Locator::kBytes, Zip64Locator::kBytes);
        const std::string end = file.read(Zip64Locator::kEndRecordOffset.in(locator), Zip64EndRecord::kBytes);
        // Both signatures must match before the 64-bit values count; otherwise the ordinary end
        // record below gives the directory's place.
        if (locator.starts_with(Zip64Locator::kSignature) && end.starts_with(Zip64EndRecord::kSignature))
            return file.read(Zip64EndRecord::kDirectoryOffset.in(end), Zip64EndRecord::kDirectorySize.in(end));
    }
    const std::string end = file.read(*endOffset, EndRecord::kBytes);
    return file.read(EndRecord::kDirectoryOffset.in(end), EndRecord::kDirectorySize.in(end));
}

void applyZip64Block(std::string_view extra, ZipReader::Entry& entry) {
    using namespace ExtraBlock;
    // Steps over other blocks, each a 4-byte head and its data: a length of 5 removes 9 bytes. The
    // minimum keeps a block with too great a length from moving the view past its end. If no zip64
    // block turns up, fewer than 4 bytes are left and the loop below changes nothing.
    while (extra.size() >= kBytes && kId.in(extra) != kZip64Id)
        extra.remove_prefix(std::min(extra.size(), kBytes + kLength.in(extra)));

    std::size_t offset = kBytes;
    // The order is that of the format, and the block holds only the values that are marked as
    // missing. When only the header offset is marked, its value therefore comes first, at bytes 4
    // to 11.
    for (uint64_t* field : {&entry.size, &entry.storedSize, &entry.headerOffset}) {
        if (*field == kSeeZip64 && offset + sizeof(uint64_t) <= extra.size()) {
            *field = readLittleEndian<uint64_t>(extra, offset);
            offset += sizeof(uint64_t);
        }
    }
}

std::vector<ZipReader::Entry> parseDirectory(std::string_view records) {
    using namespace DirectoryRecord;
    std::vector<ZipReader::Entry> entries;
    while (!records.empty()) {
        const std::size_t nameLength = kNameLength.in(records);
        const std::size_t extraLength = kExtraLength.in(records);
        const std::size_t recordBytes = kBytes + nameLength + extraLength + kCommentLength.in(records);
        // Must come before the substr calls, which throw when they start past the end. One bad
        // record discards the entries already read too, so callers never see part of a directory.
        if (!records.starts_with(kSignature) || recordBytes > records.size())
            return {};

        const std::string_view name = records.substr(kBytes, nameLength);
        entries.push_back({.name = std::string(name),
                           .isFolder = name.ends_with('/') || (kAttributes.in(records)&kFolderAttribute) != 0,
                           .isEncrypted = (kFlags.in(records)&kEncryptedFlag) != 0,
                           .method = kMethod.in(records),
                           .crc = kCrc.in(records),
                           .storedSize = kStoredSize.in(records),
                           .size = kSize.in(records),
                           .headerOffset = kHeaderOffset.in(records)});
        applyZip64Block(records.substr(kBytes + nameLength, extraLength), entries.back());
        records.remove_prefix(recordBytes);
    }
    return entries;
}

} // namespace

// Reading the directory uses the file, so the class must go on declaring file before directory:
// members are initialised in that order.
ZipReader::ZipReader(const std::string& path) : file(path), directory(parseDirectory(readDirectoryBytes(file))) {}

std::optional<std::string> ZipReader::extract(const Entry& entry) {
    using namespace LocalHeader;
    const std::string header = file.read(entry.headerOffset, kBytes);
    if (!header.starts_with(kSignature) || entry.isEncrypted || (entry.method != kStored && entry.method != kDeflated))
        return std::nullopt;

    // The lengths come from the local header, since its extra field may differ from the
    // directory's. A header at 0 with a 5-byte name and no extra field puts the data at 35.
    const uint64_t dataOffset = entry.headerOffset + kBytes + kNameLength.in(header) + kExtraLength.in(header);
    std::optional<std::string> data = file.read(dataOffset, entry.storedSize);
    // The output limit follows the declared size but never exceeds kMaxInflatedBytes. A deflated
    // entry without stored bytes stays an empty string, which passes the checks below only with
    // size 0 and checksum 0.
    if (entry.method == kDeflated && entry.storedSize > 0)
        data = Fendrel::inflateRaw(*data, std::min<uint64_t>(entry.size, Fendrel::kMaxInflatedBytes));

    if (!data || data->size() != entry.size)
        return std::nullopt;
    if (crc32_z(0, reinterpret_cast<const Bytef*>(data->data()), data->size()) != entry.crc)
        return std::nullopt;
    return data;
}

} // namespace Mvn
