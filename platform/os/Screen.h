// The size of the user's screen. Any thread but the audio thread.
#pragma once

#include <optional>

namespace Fendrel {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

/// The primary display in pixels; 0 by 0 when there is none.
ScreenSize screenSize();

/// Makes `screenSize` answer `size`, or the truth again when given nothing.
void overrideScreenSize(std::optional<ScreenSize> size);

} // namespace Fendrel
