#include "effects-library/framework/HostInfo.h"

#include <cmath>

namespace Nimb::T7M {

void T7HostInfo::setSampleRate(float rate) {
    sampleRate = rate;
    inverseSampleRate = rate != 0.0f ? 1.0f / rate : 0.0f;
    updateBeatTiming();
}

bool T7HostInfo::setTempo(double beatsPerMinute) {
    if (beatsPerMinute == tempo || !std::isfinite(beatsPerMinute) || beatsPerMinute <= 0.0)
        return false;
    tempo = beatsPerMinute;
    updateBeatTiming();
    return true;
}

void T7HostInfo::updateBeatTiming() {
    beatsPerSample = sampleRate != 0.0f ? tempo / (sampleRate * 60.0) : 0.0;
    samplesPerBeat = beatsPerSample != 0.0 ? 1.0 / beatsPerSample : 0.0;
}

} // namespace Nimb::T7M
