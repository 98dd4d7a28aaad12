// zlib streams in memory, for state texts and content files. Any thread but the audio thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Fendrel {

/// No stream may inflate to more than this, so that a small hostile one cannot exhaust the host's memory.
inline constexpr std::size_t kMaxInflatedBytes = std::size_t{256} << 20;

/// Whether the bytes begin as a zlib stream with the usual window does: with 'x'.
inline bool looksCompressed(std::string_view bytes) {
    return bytes.starts_with('x');
}

/// Nothing on failure, and for more bytes than `inflateZlib` would give back.
std::optional<std::string> deflateZlib(std::string_view bytes);

/// Nothing when the stream is damaged, cut short or holds more than `maxBytes`. Bytes after its end are ignored.
std::optional<std::string> inflateZlib(std::string_view stream, std::size_t maxBytes = kMaxInflatedBytes);
/// The same for deflate data without the zlib header and checksum, as zip files hold it.
std::optional<std::string> inflateRaw(std::string_view data, std::size_t maxBytes = kMaxInflatedBytes);

} // namespace Fendrel
