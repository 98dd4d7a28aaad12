// The grains of the granulator: short, windowed reads from a ring. Only `GrainCloud::setLimit` allocates.
#pragma once

#include "dsp/smoothing/CountedRamp.h"
#include "engine/effects/granular/StereoBuffer.h"

namespace Mvn {

/// The envelope of a grain: a plateau between two slopes.
class GrainShape {
public:
    /// At full sustain the plateau stops just short of the grain's ends, so that the slopes stay finite.
    static constexpr float kWidestPlateau = 0.99f;

    /// From the positions of the three parameters.
    GrainShape(float shape, float sustain, float skew)
        : shapeBend(2.0f * shape - 1.0f), plateau(kWidestPlateau * sustain), slope(1.0f / (plateau - 1.0f)),
          skewBend(2.0f * skew - 1.0f) {}

    /// The phase runs from -1 to 1.
    float evaluate(float phase) const {
        const float offCentre = std::abs(2.0f * bend(skewBend, (phase + 1.0f) * 0.5f) - 1.0f);
        return bend(shapeBend, plateau > offCentre ? 1.0f : (offCentre - 1.0f) * slope);
    }

private:
    /// Bows 0..1 up for a positive amount and down for a negative one.
    static float bend(float amount, float x) {
        return amount > 0.0f ? amount * (1.0f - (1.0f - x) * (1.0f - x)) + (1.0f - amount) * x
                             : (1.0f + amount) * x - amount * x * x;
    }

    float shapeBend = 0.0f;
    float plateau = 0.0f;
    float slope = 0.0f;
    float skewBend = 0.0f;
};

struct Grain {
    Fendrel::Dsp::Stereo gains;
    /// Within the ring. In single precision, the pitch would be rounded deep in it.
    double position = 0.0;
    float increment = 1.0f;
    /// The frames that the grain still waits.
    int startDelay = 0;
    GrainShape shape;
    Fendrel::Dsp::CountedRamp phase{};
    /// Runs only once the grain has been stolen.
    Fendrel::Dsp::CountedRamp fade{1.0f};

    bool isStolen() const { return fade.getStep() != 0.0f; }
    bool isOver() const { return (isStolen() && !fade.isRunning()) || (startDelay == 0 && !phase.isRunning()); }

    Fendrel::Dsp::Stereo next(const StereoBuffer& ring) {
        const float fadeGain = fade.next();
        const float envelope = shape.evaluate(phase.getCurrent()) * (fadeGain * fadeGain);
        const Fendrel::Dsp::Stereo frame = ring.readInterpolated(position);
        phase.next();
        position = ring.wrap(position + increment);
        return frame * envelope * gains;
    }
};

class GrainCloud {
public:
    void setLimit(std::size_t maxGrains) {
        // Stolen grains go on counting until they have waited and faded.
        constexpr std::size_t kRoomForStolen = 1024;
        limit = maxGrains;
        grains.reserve(limit + kRoomForStolen);
    }

    void clear() { grains.clear(); }

    /// Whether a grain may be added. At the limit, `steal` fades out the last grain that is past its middle.
    bool makeRoom(bool steal, int fadeFrames) {
        if (grains.size() < limit)
            return true;
        if (!steal || grains.size() == grains.capacity())
            return false;
        if (!grains.empty()) {
            const auto fading = std::find_if(grains.rbegin(), grains.rend(), [](const Grain& grain) {
                return !grain.isStolen() && grain.phase.getCurrent() > 0.0f;
            });
            (fading != grains.rend() ? *fading : grains.front()).fade.start(1.0f, 0.0f, fadeFrames);
        }
        return true;
    }

    /// After `makeRoom`.
    void add(const Grain& grain) { grains.push_back(grain); }

    /// The sum of all grains for one frame.
    Fendrel::Dsp::Stereo mix(const StereoBuffer& ring) {
        Fendrel::Dsp::Stereo sum;
        for (std::size_t index = 0; index < grains.size();) {
            Grain& grain = grains[index];
            if (grain.isOver()) {
                grain = grains.back();
                grains.pop_back();
                continue;
            }
            if (grain.startDelay > 0)
                --grain.startDelay;
            else
                sum += grain.next(ring);
            ++index;
        }
        return sum;
    }

private:
    std::vector<Grain> grains;
    std::size_t limit = 0;
};

} // namespace Mvn
