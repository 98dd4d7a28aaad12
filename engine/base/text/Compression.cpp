#include "engine/base/text/Compression.h"

#define ZLIB_CONST
#include <zlib.h>

#include <limits>
#include <memory>

namespace Fendrel {
namespace {

constexpr std::size_t kChunkBytes = 16384;

std::optional<std::string> inflateAll(std::string_view input, int windowBits, std::size_t maxBytes) {
    z_stream stream{};
    if (input.size() > std::numeric_limits<uInt>::max() || inflateInit2(&stream, windowBits) != Z_OK)
        return std::nullopt;
    const std::unique_ptr<z_stream, int (*)(z_streamp)> ender(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<const Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());

    std::string output;
    for (int status = Z_OK; status != Z_STREAM_END;) {
        char chunk[kChunkBytes];
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = kChunkBytes;
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = kChunkBytes - stream.avail_out;
        if ((status != Z_OK && status != Z_STREAM_END) || produced > maxBytes - output.size())
            return std::nullopt;
        output.append(chunk, produced);
    }
    return output;
}

} // namespace

std::optional<std::string> deflateZlib(std::string_view bytes) {
    if (bytes.size() > kMaxInflatedBytes)
        return std::nullopt;
    const auto inputSize = static_cast<uLong>(bytes.size());
    uLongf size = compressBound(inputSize);
    std::string stream(size, '\0');
    const auto* input = reinterpret_cast<const Bytef*>(bytes.data());
    if (compress(reinterpret_cast<Bytef*>(stream.data()), &size, input, inputSize) != Z_OK)
        return std::nullopt;
    stream.resize(size);
    return stream;
}

std::optional<std::string> inflateZlib(std::string_view stream, std::size_t maxBytes) {
    return inflateAll(stream, MAX_WBITS, maxBytes);
}

std::optional<std::string> inflateRaw(std::string_view data, std::size_t maxBytes) {
    return inflateAll(data, -MAX_WBITS, maxBytes);
}

} // namespace Fendrel
