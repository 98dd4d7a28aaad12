/*
 * Converts between the bytes of a WAV file and interleaved float samples. Decoding looks up the
 * format and data chunks by name, so their order and any chunks between them do not matter, then
 * scales each sample by the checked format. Encoding computes all sizes first, refuses what the
 * header fields cannot hold, and writes the chunks front to back in one pass.
 */
#include "engine/base/audio-files/WavFile.h"

#include "engine/base/text/LittleEndian.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Fendrel {
namespace {

// With the extensible tag, the real encoding is in the first two bytes of the sub-format field
// further into the chunk.
enum Encoding : std::uint32_t { kPcm = 1, kFloat = 3, kExtensible = 0xFFFE };

constexpr std::size_t kFileHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kPlainFormatSize = 16;
constexpr std::size_t kSubFormatOffset = 24;

struct Format {
    std::uint32_t encoding = 0;
    std::uint32_t numChannels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t bitsPerSample = 0;
};

/// The body of the first chunk called `id`, cut to the bytes present.
std::optional<std::string_view> findChunk(std::string_view chunks, std::string_view id) {
    while (chunks.size() >= kChunkHeaderSize) {
        const std::size_t size = readLittleEndian<std::uint32_t>(chunks, 4);
        if (chunks.starts_with(id))
            return chunks.substr(kChunkHeaderSize, size);
        // Chunks start at even offsets, so an odd body is followed by a padding byte: a size of 5
        // moves on by 8 + 5 + 1 = 14. The minimum keeps a size that overshoots from removing more
        // than is left, which would be undefined.
        chunks.remove_prefix(std::min(chunks.size(), kChunkHeaderSize + size + size % 2));
    }
    return std::nullopt;
}

std::optional<Format> readFormat(std::string_view chunk) {
    if (chunk.size() < kPlainFormatSize)
        return std::nullopt;
    Format format{.encoding = readLittleEndian<std::uint16_t>(chunk, 0),
                  .numChannels = readLittleEndian<std::uint16_t>(chunk, 2),
                  .sampleRate = readLittleEndian<std::uint32_t>(chunk, 4),
                  .bitsPerSample = readLittleEndian<std::uint16_t>(chunk, 14)};
    // An extensible chunk too short for the sub-format keeps its tag, and so fails both encoding
    // checks below.
    if (format.encoding == kExtensible && chunk.size() >= kSubFormatOffset + 2)
        format.encoding = readLittleEndian<std::uint16_t>(chunk, kSubFormatOffset);

    // The later steps rely on these checks: the depth keeps the shift in `decodeSample` within 0
    // to 24, the channel count is a divisor, and the rate has to fit the clip's `int`.
    const std::uint32_t bits = format.bitsPerSample;
    const bool isPcm = format.encoding == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool isFloat = format.encoding == kFloat && bits == 32;
    const bool hasRate = format.sampleRate > 0 && std::in_range<int>(format.sampleRate);
    return (isPcm || isFloat) && hasRate && format.numChannels > 0 ? std::optional(format) : std::nullopt;
}

float decodeSample(std::uint32_t word, const Format& format) {
    if (format.encoding == kFloat) {
        const auto sample = std::bit_cast<float>(word);
        return std::isfinite(sample) ? sample : 0.0f;
    }
    if (format.bitsPerSample == 8)
        word ^= 0x80; // Only this size is stored without a sign.
    // Shifting the sample to the top of the word puts its sign bit in bit 31, so one scale serves
    // all sizes. For 16 bits, 0x8000 becomes -1 and 0x4000 becomes 0.5. For 8 bits, the flip above
    // turns the stored middle 0x80 into 0.
    return static_cast<float>(static_cast<std::int32_t>(word << (32 - format.bitsPerSample))) * 0x1p-31f;
}

} // namespace

std::optional<AudioClip> decodeWav(std::string_view bytes) {
    // The length test comes first because `substr` throws when it starts past the end. The size
    // stored in bytes 4 to 7 is ignored.
    if (bytes.size() < kFileHeaderSize || !bytes.starts_with("RIFF") || bytes.substr(8, 4) != "WAVE")
        return std::nullopt;
    const std::string_view chunks = bytes.substr(kFileHeaderSize);
    const std::optional<Format> format = readFormat(findChunk(chunks, "fmt ").value_or(""));
    const std::optional<std::string_view> data = findChunk(chunks, "data");
    if (!format || !data)
        return std::nullopt;

    const std::size_t sampleSize = format->bitsPerSample / 8;
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames, and 2
    // bytes go unread. Every sample read below therefore lies wholly inside the data.
    const std::size_t numFrames = data->size() / (sampleSize * format->numChannels);
    AudioClip clip{.sampleRate = static_cast<int>(format->sampleRate),
                   .numChannels = static_cast<int>(format->numChannels),
                   .samples = std::vector<float>(numFrames * format->numChannels)};
    for (std::size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] =
            decodeSample(readLittleEndian<std::uint32_t>(data->substr(i * sampleSize, sampleSize)), *format);
    return clip;
}

std::optional<std::string> encodeWav(const AudioClip& clip) {
    constexpr std::uint64_t kFormatSize = kPlainFormatSize + 2;
    constexpr std::uint64_t kFactSize = 4;
    const std::uint64_t dataSize = clip.samples.size() * sizeof(float);
    // Counts everything after the first 8 bytes of the file: 50 bytes plus the samples. All three
    // bodies have an even size, so no padding is needed.
    const std::uint64_t riffSize = 4 + 3 * kChunkHeaderSize + kFormatSize + kFactSize + dataSize;
    const std::uint64_t frameSize = static_cast<std::uint64_t>(clip.numChannels) * sizeof(float);
    // The first test also covers the smaller data size. The second allows up to 16383 channels and
    // turns down a negative count, which becomes huge when made unsigned.
    if (!std::in_range<std::uint32_t>(riffSize) || !std::in_range<std::uint16_t>(frameSize))
        return std::nullopt;

    std::string bytes;
    bytes.reserve(kChunkHeaderSize + riffSize);
    // Writes only the name and the size; the caller must then append exactly that many bytes.
    const auto beginChunk = [&](std::string_view id, std::uint64_t size) {
        bytes += id;
        appendLittleEndian<std::uint32_t>(bytes, size);
    };

    beginChunk("RIFF", riffSize);
    bytes += "WAVE";

    beginChunk("fmt ", kFormatSize);
    appendLittleEndian<std::uint16_t>(bytes, kFloat);
    appendLittleEndian<std::uint16_t>(bytes, clip.numChannels);
    appendLittleEndian<std::uint32_t>(bytes, clip.sampleRate);
    appendLittleEndian<std::uint32_t>(bytes, clip.sampleRate * frameSize);
    appendLittleEndian<std::uint16_t>(bytes, frameSize);
    appendLittleEndian<std::uint16_t>(bytes, 32); // Bits per sample.
    appendLittleEndian<std::uint16_t>(bytes, 0);  // No extension follows.

    beginChunk("fact", kFactSize);
    appendLittleEndian<std::uint32_t>(bytes, clip.numFrames());

    beginChunk("data", dataSize);
    for (const float sample : clip.samples)
        appendLittleEndian<std::uint32_t>(bytes, std::bit_cast<std::uint32_t>(sample));
    return bytes;
}

} // namespace Fendrel
