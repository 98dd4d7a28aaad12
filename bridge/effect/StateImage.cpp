/*
 * Writes an effect's state as a bank or program image and loads one back. An effect that offers
 * chunks is saved as its own opaque bytes, another as a name and values for each program.
 * `ImageWriter` builds the image field by field in big-endian order; `Record` gives bounds-checked
 * views of the bytes, and `ImageLoader` picks its branch by the kind code. A bank of values is
 * written and loaded by selecting programs in turn, so both sides finish with the program that was
 * current at the start.
 */
#include "bridge/effect/StateImage.h"

#include "bridge/effect/Programs.h"

#include <bit>

namespace Bridge {
namespace {

// Every record starts with this code; the kind code follows it in the header.
constexpr std::int32_t kImageMagic = fourCharCode("CcnK");
// One program: its name, then every parameter value in index order.
constexpr std::int32_t kProgramOfValues = fourCharCode("FxCk");
// One program: its name, then the effect's own program chunk with its size.
constexpr std::int32_t kProgramAsChunk = fourCharCode("FPCh");
// All programs: reserved bytes, then one program-of-values record for each.
constexpr std::int32_t kBankOfValues = fourCharCode("FxBk");
// All programs: reserved bytes, then the effect's own bank chunk with its size.
constexpr std::int32_t kBankAsChunk = fourCharCode("FBCh");
// Written into each header, and the highest version that the loader accepts.
constexpr std::int32_t kFormatVersion = 1;

// Positions within a record. After the common header a program has its name, and a bank has reserved bytes.
constexpr std::int64_t kFieldSize = 4;
constexpr std::int64_t kKindAt = 8;
constexpr std::int64_t kFormatVersionAt = 12;
// The number of programs in a bank or chunk record, but of parameters in a program of values.
constexpr std::int64_t kCountAt = 24;
constexpr std::int64_t kHeaderSize = 28;
constexpr std::int64_t kNameSize = 28;
constexpr std::int64_t kProgramBodyAt = kHeaderSize + kNameSize;
constexpr std::int64_t kBankBodyAt = 156;

/// A larger chunk is written as an empty one, which loads as no change.
constexpr std::intptr_t kLargestChunk = 128 * 1048576;

class ImageWriter {
public:
    explicit ImageWriter(const HostedEffect& hosted) : effect(hosted), programs(hosted) {}

    juce::MemoryBlock write(StateKind kind) {
        const bool hasChunks = effect.hasFlags(effFlagsProgramChunks);
        if (kind == StateKind::kBank) {
            writeHeader(hasChunks ? kBankAsChunk : kBankOfValues, programs.count());
            out.writeRepeatedByte(0, kBankBodyAt - kHeaderSize);
        } else if (hasChunks) {
            writeHeader(kProgramAsChunk, programs.count());
            writeName(programs.getCurrentProgramNameFromEffect());
        }

        // A single program of values has no header yet at this point, because `writeProgram`
        // writes its own, as it does for each program inside a bank.
        if (hasChunks)
            writeChunk(kind);
        else if (kind == StateKind::kBank)
            writeAllPrograms();
        else
            writeProgram(programs.takeSnapshot());
        return out.getMemoryBlock();
    }

private:
    // Seven fields of 4 bytes fill the 28 of `kHeaderSize`, in the order that the positions above
    // assume. The size stays 0, and the loader does not read it.
    void writeHeader(std::int32_t kind, int count) {
        constexpr std::int32_t kUnstatedSize = 0;
        for (const std::int32_t field : {kImageMagic, kUnstatedSize, kind, kFormatVersion, effect.getUniqueId(),
                                         effect.read(&AEffect::version), count})
            out.writeIntBigEndian(field);
    }

    void writeName(const juce::String& name) {
        // The field is zeroed and written whole, so a short name still puts the body at byte 56 of
        // the record.
        std::array<char, kNameSize> field{};
        copyVstText(field.data(), name.toRawUTF8(), field.size() - 1);
        out.write(field.data(), field.size());
    }

    void writeChunk(StateKind kind) {
        // Another thread's request would free the bytes while we copy them.
        const juce::ScopedLock lock(effect.getDispatchLock());
        // The lock is recursive, so the dispatch below can take it again.
        void* chunk = nullptr;
        const std::intptr_t size = effect.dispatchToEffect(effGetChunk, static_cast<int>(kind), 0, &chunk);
        const bool isUsable = chunk != nullptr && size > 0 && size <= kLargestChunk;
        out.writeIntBigEndian(isUsable ? static_cast<std::int32_t>(size) : 0);
        if (isUsable)
            out.write(chunk, static_cast<std::size_t>(size));
    }

    void writeProgram(const Programs::Snapshot& program) {
        writeHeader(kProgramOfValues, static_cast<int>(program.values.size()));
        writeName(program.name);
        for (const float value : program.values)
            out.writeFloatBigEndian(value);
    }

    void writeAllPrograms() {
        const Programs::Snapshot edited = programs.takeSnapshot();
        for (int index = 0; index < std::max(programs.count(), 1); ++index) {
            // The snapshot stands in for the current program, whose edits are gone once another
            // has been selected. With three programs and 1 current, the loop selects 0, writes the
            // snapshot, then selects 2.
            if (index == edited.index || (programs.count() == 0 && edited.index >= 0)) {
                writeProgram(edited);
            } else if (index < programs.count()) {
                programs.select(index);
                writeProgram(programs.takeSnapshot());
            } else {
                // As long as a real record with the same number of values, since the loader finds
                // programs by a fixed stride.
                out.writeRepeatedByte(0, kProgramBodyAt + kFieldSize * edited.values.size());
            }
        }
        programs.restore(edited);
    }

    const HostedEffect& effect;
    const Programs programs;
    juce::MemoryOutputStream out;
};

/// Untrusted bytes from the start of a record to the end of the image.
class Record {
public:
    explicit Record(std::string_view data) : bytes(data) {}

    /// Nothing unless all of it lies inside.
    std::optional<std::string_view> slice(std::int64_t at, std::int64_t size) const {
        // The sum is taken in 64 bits, so a chunk size near the 32-bit limit does not wrap when
        // its position is added.
        if (at < 0 || size < 0 || at + size > std::ssize(bytes))
            return std::nullopt;
        return bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
    }

    std::optional<std::int32_t> field(std::int64_t at) const {
        const auto data = slice(at, kFieldSize);
        if (!data)
            return std::nullopt;
        return static_cast<std::int32_t>(juce::ByteOrder::bigEndianInt(data->data()));
    }

    /// Some programs write the magic numbers in the other byte order.
    bool hasMagic(std::int64_t at, std::int32_t magic) const {
        return field(at) == magic || field(at) == juce::ByteOrder::swap(magic);
    }

    bool is(std::int32_t kind) const { return hasMagic(0, kImageMagic) && hasMagic(kKindAt, kind); }
    /// Empty when it starts outside.
    Record from(std::int64_t at) const { return Record(slice(at, std::ssize(bytes) - at).value_or("")); }
    juce::String name() const { return readText(slice(kHeaderSize, kNameSize).value_or("")); }

    /// The bytes that follow a size field.
    std::optional<std::string_view> chunk(std::int64_t sizeAt) const {
        // A missing size field counts as -1, which `slice` refuses. A size of 0 gives an empty
        // chunk, which is not the same as none.
        return slice(sizeAt + kFieldSize, field(sizeAt).value_or(-1));
    }

    // Asks for the header, the name and a count that is not negative, but not for the values;
    // `loadProgram` passes over those that are cut off.
    bool isProgramOfValues() const { return is(kProgramOfValues) && slice(0, kProgramBodyAt) && field(kCountAt) >= 0; }

private:
    std::string_view bytes;
};

class ImageLoader {
public:
    explicit ImageLoader(const HostedEffect& hosted) : effect(hosted), programs(hosted) {}

    // Each branch finishes its checks before the first call that changes the effect. A new check
    // belongs there too, or a refused image could leave the effect half loaded.
    bool load(const Record& image) const {
        if (!image.slice(0, kHeaderSize) || image.field(kFormatVersionAt) > kFormatVersion)
            return false;
        if (image.is(kBankAsChunk))
            return loadBankChunk(image);
        if (image.is(kProgramAsChunk))
            return loadProgramChunk(image);
        if (image.is(kBankOfValues))
            return loadAllPrograms(image);
        if (!image.isProgramOfValues())
            return false;
        loadProgram(image);
        return true;
    }

private:
    bool sendChunk(StateKind kind, std::string_view chunk) const {
        if (chunk.empty() || !effect.hasFlags(effFlagsProgramChunks))
            return false;
        effect.dispatchToEffect(effSetChunk, static_cast<int>(kind), std::ssize(chunk),
                                const_cast<char*>(chunk.data()));
        return true;
    }

    // A chunk that lies inside the image counts as loaded even when it is empty or the effect
    // takes no chunks. The names are refreshed only if something was sent.
    bool loadBankChunk(const Record& bank) const {
        const auto chunk = bank.chunk(kBankBodyAt);
        if (chunk && sendChunk(StateKind::kBank, *chunk))
            programs.refreshProgramNames();
        return chunk.has_value();
    }

    bool loadProgramChunk(const Record& program) const {
        const auto chunk = program.chunk(kProgramBodyAt);
        if (!chunk)
            return false;
        sendChunk(StateKind::kProgram, *chunk);
        // Comes after the chunk, which may bring a name of its own or change the current program.
        programs.rename(programs.current(), program.name());
        return true;
    }

    void loadProgram(const Record& program) const {
        programs.rename(programs.current(), program.name());
        // The smaller count wins: 10 values for 8 parameters set 8.
        const int count = std::min(program.field(kCountAt).value_or(0), effect.read(&AEffect::numParams));
        for (int index = 0; index < count; ++index)
            if (const auto bits = program.field(kProgramBodyAt + kFieldSize * index))
                effect.setParameter(index, std::bit_cast<float>(*bits));
    }

    bool loadAllPrograms(const Record& bank) const {
        const int count = bank.field(kCountAt).value_or(0);
        if (count < 0)
            return true;
        const Record first = bank.from(kBankBodyAt);
        if (!first.isProgramOfValues())
            return false;

        // With 10 values the stride is 56 + 4 * 10 = 96, so program 2 starts 192 bytes after the
        // first.
        const std::int64_t stride = kProgramBodyAt + kFieldSize * first.field(kCountAt).value_or(0);
        const auto program = [&](int index) { return first.from(index * stride); };
        const int current = programs.current();
        // A count that is far too large ends at the first record outside the image.
        for (int index = 0; index < count; ++index)
            if (!program(index).isProgramOfValues())
                return false;
        // The current program is loaded whatever the count says, so its record must exist too.
        if (!program(current).isProgramOfValues())
            return false;

        const auto selectAndLoad = [&](int index) {
            programs.select(index);
            loadProgram(program(index));
        };
        for (int index = 0; index < count; ++index)
            if (index != current)
                selectAndLoad(index);
        // Goes last so that the effect ends on the program it had.
        selectAndLoad(current);
        return true;
    }

    const HostedEffect& effect;
    const Programs programs;
};

} // namespace

juce::MemoryBlock saveToFXBFile(const HostedEffect& effect, StateKind kind) {
    return ImageWriter(effect).write(kind);
}

bool loadFromFXBFile(const HostedEffect& effect, std::string_view image) {
    return ImageLoader(effect).load(Record(image));
}

} // namespace Bridge
