// Gives message boxes a window on a system that has none of its own.
#pragma once

namespace Kit {

/// Call once, before the first message. Does nothing on Windows.
void installMessageWindow();

} // namespace Kit
