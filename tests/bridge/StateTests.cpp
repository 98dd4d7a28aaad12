/*
 * Saves and loads FXB banks and FXP programs through the bridge and compares the images byte by
 * byte. An effect with the chunk flag hands over one opaque block, the others have their programs
 * written out value by value. Most tests save an image, change bytes at known offsets or cut it
 * short, and check that a refused image leaves the effect untouched. All numbers in an image are
 * big-endian.
 */
#include "bridge/effect/StateImage.h"
#include "tests/support/bridge/FakeEffect.h"

namespace {

using namespace Testing;
using namespace testing;
using namespace std::string_literals;
using enum Bridge::StateKind;

struct State : Bridged {
    // Has to come before start() in a test. The effect gives out the address of chunk itself,
    // while a chunk it receives is copied, as the caller's memory need not outlast the call.
    void useChunks() {
        effect.record.flags |= effFlagsProgramChunks;
        effect.answers[effGetChunk] = [this](const Call& call) {
            *static_cast<void**>(call.ptr) = chunk.data();
            return std::ssize(chunk);
        };
        effect.answers[effSetChunk] = [this](const Call& call) {
            loaded.emplace_back(static_cast<const char*>(call.ptr), call.value);
            return 0;
        };
    }

    std::string save(Bridge::StateKind kind) const {
        const juce::MemoryBlock image = saveToFXBFile(bridge->getEffect(), kind);
        // Built from a range, since the image contains zero bytes that would end a C string.
        return {image.begin(), image.end()};
    }

    /// From a block of just that size, so that the address sanitizer sees any read past it.
    bool load(std::string_view image) const {
        const std::vector<char> exact(image.begin(), image.end());
        return loadFromFXBFile(bridge->getEffect(), {exact.data(), exact.size()});
    }

    std::string chunk = "the chunk";
    std::vector<std::string> loaded;
};

TEST_F(State, WrapsAChunk) {
    useChunks();
    effect.record.uniqueID = fourCharCode("TEST");
    effect.record.version = 2;
    effect.program().name = std::string(40, 'n');
    start();
    const std::string bank = save(kBank);
    const std::string program = save(kProgram);
    // The bank header is 28 bytes, 128 reserved ones and a four-byte chunk size. The 131 zeros are
    // the reserved bytes and the upper three of that size, followed by 9.
    EXPECT_EQ(bank, "CcnK\0\0\0\0FBCh\0\0\0\1TEST\0\0\0\2\0\0\0\3"s + std::string(131, '\0') + "\x09the chunk");
    // The name field has 28 bytes, of which a long name fills 26. The other two zeros and three
    // from the size make five.
    EXPECT_EQ(program.substr(8, 4) + program.substr(28), "FPCh" + std::string(26, 'n') + "\0\0\0\0\0\x09the chunk"s);

    for (const std::string& image : {bank, program})
        for (std::size_t size = 0; size < image.size(); ++size)
            EXPECT_FALSE(load(image.substr(0, size))) << size;
    // Format version 2 is refused, and so are chunk sizes that are negative as a signed number or
    // larger than what follows.
    EXPECT_FALSE(load(std::string(bank).replace(15, 1, "\2")));
    EXPECT_FALSE(load(std::string(bank).replace(156, 4, "\xFF\xFF\xFF\xFF")));
    EXPECT_FALSE(load(std::string(bank).replace(156, 4, "\x7F\xFF\xFF\xFF")));
    EXPECT_THAT(loaded, IsEmpty());

    // Both tags may also be stored backwards, while the numbers keep their byte order.
    EXPECT_TRUE(load(std::string(bank).replace(0, 4, "KncC").replace(8, 4, "hCBF")));
    // This name fills its field without a terminator, so reading must stop at the end of the
    // field. The effect gets 24 characters.
    EXPECT_TRUE(load(std::string(program).replace(28, 28, std::string(28, 'x'))));
    EXPECT_THAT(loaded, ElementsAre(chunk, chunk));
    EXPECT_THAT(effect.received(effSetChunk, &Call::index), ElementsAre(0, 1));
    EXPECT_EQ(effect.program().name, std::string(24, 'x'));
}

TEST_F(State, WritesAChunkAbove128MebibytesAsAnEmptyOne) {
    useChunks();
    constexpr std::size_t kLimit = 128u << 20;
    chunk.assign(kLimit + 1, 'c');
    start();
    // Fits banks only, as a program has its chunk size at offset 56.
    const auto chunkSizeOf = [](const std::string& image) { return image.substr(156, 4); };
    EXPECT_EQ(chunkSizeOf(save(kBank)), "\0\0\0\0"s);
    // 60 bytes are the header alone. One byte less in the chunk brings it to the limit,
    // 0x08000000, and it is written in full.
    EXPECT_EQ(save(kProgram).size(), 60u);
    chunk.pop_back();
    const std::string bank = save(kBank);
    EXPECT_EQ(chunkSizeOf(bank), "\x08\0\0\0"s);
    EXPECT_EQ(bank.size(), 160 + kLimit);
}

TEST_F(State, ListsTheValuesOfAnEffectWithoutChunks) {
    start();
    bridge->setCurrentProgram(1);
    const auto original = effect.programs;
    const std::string bank = save(kBank);
    const std::string program = save(kProgram);
    // A program takes 56 bytes of header and two floats, 64 in all, and a bank puts three of them
    // after its 156 bytes.
    EXPECT_EQ(bank.size(), 156u + 3 * 64);
    EXPECT_EQ(bank.substr(156 + 64, 64), program);
    // Saving a bank has to visit the other programs and then return to the one selected.
    EXPECT_EQ(effect.currentProgram, 1);

    effect.programs = {};
    // Stops 8 bytes short, because an image may end within the last program's values but not
    // before them.
    for (std::size_t size = 0; size < bank.size() - 8; ++size)
        EXPECT_FALSE(load(bank.substr(0, size))) << size;
    // Offset 180 is the value count of the first program, 156 + 24. Neither a negative nor a huge
    // count may change any program.
    for (const char* count : {"\xFF\xFF\xFF\xF0", "\x7F\xFF\xFF\xFF"})
        EXPECT_FALSE(load(std::string(bank).replace(180, 4, count)));
    EXPECT_THAT(effect.programs, Each(FakeEffect::Program{}));

    // 62 bytes hold the header, one float and half of another, so 0.3 is read and the second value
    // stays 0.
    EXPECT_TRUE(load(program.substr(0, 62)));
    EXPECT_EQ(effect.program(), (FakeEffect::Program{"Two", {0.3f, 0.0f}}));
    EXPECT_TRUE(load(bank));
    EXPECT_EQ(effect.programs, original);
    EXPECT_EQ(effect.currentProgram, 1);
}

TEST_F(State, ReadsANameAsItsBytesInUtf8OrWindows1252) {
    start();
    const std::string program = save(kProgram);
    // Valid UTF-8 is kept, including a leading byte order mark. Anything else is read as
    // Windows-1252, also bytes that look like a UTF-16 mark, an overlong form (E0 80 AF) or a
    // surrogate (ED A0 80).
    const std::pair<std::string, std::string> names[] = {{"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
                                                         {"\xEF\xBB\xBFplain", "\xEF\xBB\xBFplain"},
                                                         {"\x80 \xE9t\xE9", "\xE2\x82\xAC \xC3\xA9t\xC3\xA9"},
                                                         {"\xFF\xFEtwo", "\xC3\xBF\xC3\xBEtwo"},
                                                         {"\xFE\xFFtwo", "\xC3\xBE\xC3\xBFtwo"},
                                                         {"\xE0\x80\xAFver", "\xC3\xA0\xE2\x82\xAC\xC2\xAFver"},
                                                         {"\xED\xA0\x80ver", "\xC3\xAD\xC2\xA0\xE2\x82\xACver"}};
    for (const auto& [bytes, name] : names) {
        EXPECT_TRUE(load(std::string(program).replace(28, bytes.size(), bytes)));
        EXPECT_EQ(effect.program().name, name);
    }
}

TEST_F(State, NamesAndRenamesOnlyTheCurrentProgram) {
    start();
    // 99 is past the last of three programs and selects that one, so index 2 can be renamed below
    // and index 0 cannot.
    bridge->setCurrentProgram(99);
    bridge->changeProgramName(0, "Ignored");
    bridge->changeProgramName(2, "Mine");
    EXPECT_EQ(bridge->getProgramName(2), "Mine");
    EXPECT_EQ(bridge->getProgramName(0), "");
    EXPECT_EQ(effect.programs[0].name, "One");
}

} // namespace
