// Whole files on disk, by UTF-8 path. Any thread but the audio thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Fendrel {

/// Where products keep their content, without a separator at the end: "C:/ProgramData" on Windows, and on Linux
/// `$XDG_DATA_HOME` or "~/.local/share" as the environment has them at the time of the call.
std::string contentRoot();

/// The bytes of a regular file, or nothing when it cannot be read to its end.
std::optional<std::string> readWholeFile(const std::string& path);

/// Writes a file beside `path` and moves it there when it is complete, so a failure leaves the old file as it was.
[[nodiscard]] bool writeWholeFile(const std::string& path, std::string_view bytes);

} // namespace Fendrel
