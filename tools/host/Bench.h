// Measures what a plug-in costs the thread that runs it.
#pragma once

#include "tools/host/Render.h"

namespace Host {

struct Cost {
    double nanosecondsPerFrame = 0.0;
    /// 1 when processing takes as long as the audio lasts.
    double shareOfCore = 0.0;
};

/// The fastest of several passes over the input, since whatever else the machine does can only add time.
Cost measureCost(Plugin& plugin, const Audio& input, const std::vector<Note>& notes = {});

} // namespace Host
