#include "engine/modules/instrument/PresetChangeMute.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Mvn {
namespace {

/// The offset that bridges the jump between two patches falls by 2 % a frame: to a third in about a millisecond.
constexpr float kDecayPerFrame = 0.98f;
/// Below -80 dB the offset is dropped.
constexpr float kInaudibleSquare = 1e-8f;

} // namespace

void PresetChangeMute::begin(std::int64_t silentFrames) {
    silentSamplesLeft = silentFrames;
    for (Channel& channel : channels) {
        // A patch that has blown up must not poison the next one.
        const float offset = channel.declickOffset + std::exchange(channel.lastSample, 0.0f);
        channel.declickOffset = std::isfinite(offset) ? offset : 0.0f;
    }
}

bool PresetChangeMute::processWhileAudible(float* const* outputs, int count) {
    addDeclickOffsets(outputs, count);
    silentSamplesLeft = std::max<std::int64_t>(silentSamplesLeft - count, 0);
    return silentSamplesLeft > 0;
}

void PresetChangeMute::addDeclickOffsets(float* const* outputs, int count) {
    for (std::size_t side = 0; side < channels.size(); ++side) {
        float offset = channels[side].declickOffset;
        if (offset == 0.0f)
            continue;
        for (int frame = 0; frame < count; ++frame, offset *= kDecayPerFrame) {
            if (outputs[side])
                outputs[side][frame] += offset;
        }
        channels[side].declickOffset = offset * offset < kInaudibleSquare ? 0.0f : offset;
    }
}

} // namespace Mvn
