// One stereo band of an equaliser. It cross-fades its coefficients when its settings change.
#pragma once

#include "effects-library/blocks/ChangeFade.h"
#include "effects-library/blocks/filters/BiquadDesign.h"

#include <cstddef>
#include <span>

namespace Nimb::T7M {

class kvEqualizerBand {
public:
    enum class Type { firstOrderLowpass, firstOrderHighpass, lowpass, highpass, bell, lowShelf, highShelf, off };

    /// Returns the band to its first state: off, silent, and smoothing its changes. Rates below 32 kHz count as that.
    void setSampleRate(float rate);
    /// `frequency` is a fraction of the Nyquist frequency and `width` is 1/Q.
    void setParameters(float frequency, float width, float gainDb, Type type, bool enabled);

    /// Filters in place. A cross-fade starts at the end of a block.
    void processStereo(float* left, float* right, int frames);

    /// One band and the buffers that it filters in place.
    struct StereoPass {
        kvEqualizerBand* band;
        float* left;
        float* right;
    };
    /// The most passes that run frame by frame together.
    static constexpr std::size_t kMostPassesTogether = 4;
    /// Gives what `processStereo` on each pass in turn gives, but runs settled bands frame by frame together, so that
    /// their recursions overlap. A pass on the buffers of an earlier one hears its output. Each band comes once.
    static void processStereoTogether(std::span<const StereoPass> passes, int frames);
    /// Whether no cross-fade runs or waits.
    bool isSettled() const { return !crossfading && !changePending; }

    /// The linear gain of the latest settings at `frequencies`, fractions of the Nyquist frequency. Answers false and
    /// writes nothing while the band is off.
    bool getMagnitudeResponse(std::span<const float> frequencies, std::span<float> magnitudes) const;

    /// While false, new settings apply at once.
    bool smoothChanges = true;

private:
    struct Settings {
        float frequency = 0.5f;
        float width = 1.0f;
        float gainDb = 0.0f;
        Type type = Type::off;
    };
    /// The feedback terms are added.
    struct Coefficients {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        bool active = false;
    };
    struct Channel {
        float tick(const Coefficients& set, float input);
        void flushDenormals();

        double state1 = 0.0;
        double state2 = 0.0;
    };

    BiquadDesign designAt(double angle) const;
    void crossfade(float* left, float* right, int frames);
    /// Starts a pending cross-fade and clears the states that have fallen into denormals.
    void endSettledBlock();
    template <std::size_t Count>
    static void filterTogether(const StereoPass* passes, int frames);

    float sampleRate = 44100.0f;
    Settings settings;
    Coefficients current;
    Coefficients fadeEnd;
    Coefficients target;
    FadeCurve fade;
    bool crossfading = false;
    bool changePending = false;
    Channel leftChannel;
    Channel rightChannel;
};

} // namespace Nimb::T7M
