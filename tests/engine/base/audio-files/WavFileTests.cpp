/*
 * Tests WAV decoding and encoding on files built in memory. word(), chunk(), format() and wav()
 * assemble the bytes from the inside out, and the tests feed them to decodeWav(), whole, malformed
 * or cut short.
 */
#include "engine/base/audio-files/WavFile.h"

#include <gmock/gmock.h>

namespace Fendrel {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

// Copies the first `size` bytes of the value's memory, which is the file's byte order only on a
// little-endian host. `size` must not exceed 4.
std::string word(std::uint32_t value, int size) {
    return {reinterpret_cast<const char*>(&value), std::size_t(size)};
}

// An odd body is followed by a zero byte that the size field does not count.
std::string chunk(const std::string& id, const std::string& body) {
    return id + word(std::uint32_t(body.size()), 4) + body + std::string(body.size() % 2, '\0');
}

// The byte rate and the block size are left at zero, so the decoder has to work from channels and
// bits.
std::string format(int encoding, int channels, int rate, int bits) {
    return word(encoding, 2) + word(channels, 2) + word(rate, 4) + word(0, 4) + word(0, 2) + word(bits, 2);
}

// The one-byte chunk before "fmt " makes each file test that unknown chunks and their padding are
// skipped.
std::string wav(const std::string& formatBody, const std::string& data) {
    return chunk("RIFF", "WAVE" + chunk("odd ", "x") + chunk("fmt ", formatBody) + chunk("data", data));
}

TEST(WavFile, ReadsEveryEncoding) {
    // In the extensible format the real encoding, here 1, stands in the first two bytes of the
    // sub-format, 24 bytes into the body.
    const std::string extensible24 =
        format(0xFFFE, 1, 48000, 24) + std::string(8, '\0') + word(1, 2) + std::string(14, '\0');
    // Each file holds -1 and 0.5. Eight-bit samples are unsigned: 0xC0 is (192 - 128) / 128 = 0.5.
    // The `s` suffix keeps the leading zero byte.
    const std::string files[] = {
        wav(format(1, 1, 48000, 8), "\x00\xC0"s),
        wav(format(1, 1, 48000, 16), word(0x8000, 2) + word(0x4000, 2)),
        wav(extensible24, word(0x800000, 3) + word(0x400000, 3)),
        wav(format(1, 1, 48000, 32), word(0x80000000, 4) + word(0x40000000, 4)),
        wav(format(3, 1, 48000, 32), word(0xBF800000, 4) + word(0x3F000000, 4)),
    };
    for (const std::string& file : files) {
        const AudioClip clip = decodeWav(file).value();
        EXPECT_EQ(clip.sampleRate, 48000);
        EXPECT_THAT(clip.samples, ElementsAre(-1.0f, 0.5f));
    }
}

TEST(WavFile, RefusesWhatItCannotPlay) {
    for (const std::string& body : {format(1, 0, 48000, 16), format(1, 2, 0, 16), format(1, 2, -1, 16),
                                    format(1, 2, 48000, 0), format(3, 2, 48000, 64), format(2, 2, 48000, 16), "x"s})
        EXPECT_FALSE(decodeWav(wav(body, "01234567")));
}

TEST(WavFile, ACutFileGivesItsWholeFrames) {
    const std::string file =
        encodeWav({.sampleRate = 44100, .numChannels = 2, .samples = {0.25f, -2.0f, 1.0f, 0.0f}}).value();
    EXPECT_THAT(decodeWav(file).value().samples, ElementsAre(0.25f, -2.0f, 1.0f, 0.0f));
    EXPECT_THAT(decodeWav(file.substr(0, file.size() - 1)).value().samples, ElementsAre(0.25f, -2.0f));
    // The four floats take the last 16 bytes, so each of these cuts falls inside the headers.
    for (std::size_t size = 0; size < file.size() - 4 * sizeof(float); ++size)
        EXPECT_FALSE(decodeWav(file.substr(0, size))) << size;
}

} // namespace
} // namespace Fendrel
