// Draws an envelope, with stages as wide as they are long. GUI thread only.
#pragma once

#include "engine/base/display/SampleProvider.h"

namespace Fendrel {

/// An heir describes the envelope. Its stages are laid out by `notifyChanged`, so a new provider needs a `setToken`.
class EnvelopeSampleProvider : public SampleProvider {
public:
    enum class Stage { Attack, Hold, Decay, Sustain, Release };

    /// In seconds.
    struct StageTimes {
        float delay = 0.0f;
        float attack = 0.0f;
        float hold = 0.0f;
        float decay = 0.0f;
        /// A negative one gets a width that suits the other stages.
        float sustain = -1.0f;
        float release = 0.0f;
    };

    explicit EnvelopeSampleProvider(int numPoints);

    std::uint64_t getNumSamples() const override { return numSamples; }
    float getSample(std::uint64_t index) const override;
    ValueRange getValueRange() const override { return ValueRange::Positive; }
    void notifyChanged() override;

protected:
    /// How much of its way a stage has gone at `progress`. Both run from 0 to 1.
    virtual float shapeStage(Stage stage, float progress) const = 0;
    virtual StageTimes getStageTimes() const = 0;
    virtual float getSustainLevel() const = 0;
    /// The attack always rises to 1. The hold stage leads from there to this level.
    virtual float getPeakLevel() const { return 1.0f; }

private:
    std::uint64_t numSamples = 0;

    // As fractions of the width.
    float attackStart = 0.0f;
    float attackEnd = 0.0f;
    float holdEnd = 0.0f;
    float decayEnd = 0.0f;
    float releaseStart = 0.0f;
};

} // namespace Fendrel
