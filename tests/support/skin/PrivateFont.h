// A font file for skins to bring along. The test program defines MORVANE_TEST_FONT.
#pragma once

#include "platform/os/Files.h"

namespace Testing {

/// A monospaced font, renamed "ZejaVu Sans Mono" so that the system's own copy cannot stand in for it.
inline std::string makePrivateFont() {
    using namespace std::string_view_literals;
    std::string file = Fendrel::readWholeFile(MORVANE_TEST_FONT).value();
    for (const std::string_view name : {"DejaVu"sv, "D\0e\0j\0a\0V\0u"sv})
        for (std::size_t at = file.find(name); at != file.npos; at = file.find(name, at))
            file[at] = 'Z';
    return file;
}

} // namespace Testing
