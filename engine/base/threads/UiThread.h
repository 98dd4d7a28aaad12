// Tells the GUI thread from all others.
#pragma once

namespace Fendrel {

/// Records the calling thread as the GUI thread of the process. Every plug-in does so when it is constructed.
void adoptUiThread();

bool isUiThread();

} // namespace Fendrel
