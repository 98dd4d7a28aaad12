// The granulator's frozen loop on its way through a program state. Only `copyTo` is for the audio thread.
#pragma once

#include "engine/base/json/Value.h"
#include "engine/effects/granular/StereoBuffer.h"

namespace Mvn {

class FrozenLoop {
public:
    /// `seam` is the index at which the newest frame of the loop meets the oldest.
    static void write(mvnjson::value& state, const StereoBuffer& capture, int seam);
    /// Takes the loop of a state, turned so that its seam comes first. False, with nothing changed, when the state has
    /// no loop or a damaged one.
    bool read(const mvnjson::value& state);

    /// Stretches the loop over the whole of `capture`. Without a loop it leaves that as it is.
    void copyTo(StereoBuffer& capture) const;

private:
    StereoBuffer loop;
};

} // namespace Mvn
