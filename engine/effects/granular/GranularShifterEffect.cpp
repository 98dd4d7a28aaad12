#include "engine/effects/granular/GranularShifterEffect.h"

#include "engine/base/plugin/ValueTexts.h"
#include "engine/effects/granular/StereoBuffer.h"
#include "engine/modules/core/StereoLoop.h"

#include <limits>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

/// The ring runs from 10 ms to 1 s.
constexpr float kRingSpanSeconds = 0.99f;
constexpr float kShortestRingSeconds = 0.01f;
/// A tap reaches full level 0.01 to 0.509 of the ring from the write position: always some fade, and never more
/// than about half the ring.
constexpr float kFadeSpan = 0.499f;
constexpr float kLeastFade = 0.01f;

/// The loudest input whose two frames per tap, summed over the heard taps, stay finite.
float loudestSummable(int heardTaps) {
    return std::numeric_limits<float>::max() / static_cast<float>(2 * heardTaps);
}

float ringSeconds(float position) {
    return kRingSpanSeconds * position + kShortestRingSeconds;
}

/// Evenly spaced taps that overtake the write position once a lap, and fade out while they do.
class TapRing {
public:
    static constexpr int kNumTaps = 4;

    void setCapacity(float maxFrames) {
        if (frames.resize(maxFrames))
            setSize(static_cast<float>(size));
    }

    /// Spaces the taps anew.
    void setSize(float wantedFrames) {
        size = truncateTo(wantedFrames, 1, frames.size() - 1);
        for (int tap = 0; tap < kNumTaps; ++tap)
            taps[tap] = tap * size / kNumTaps;
        writeIndex = size - 1;
        setFade(fade);
    }

    /// The distance from the write position at which a tap is at full level, as a share of the ring.
    void setFade(float share) {
        fade = share;
        fadeFrames = static_cast<int>(static_cast<float>(size) * fade);
    }

    void clear() { frames.clear(); }

    /// Taps that are not heard move on all the same, so they stay in their places.
    template <int HeardTaps>
    Stereo process(Stereo input) {
        frames.set(writeIndex, input);
        writeIndex = following(writeIndex);

        Stereo sum;
        for (int tap = 0; tap < kNumTaps; ++tap) {
            const int first = taps[tap];
            const int second = following(first);
            taps[tap] = following(second);
            if (tap % (kNumTaps / HeardTaps) == 0)
                sum += (frames.at(first) + frames.at(second)) * gainAt(taps[tap]);
        }
        return sum * (1.0f / HeardTaps);
    }

private:
    int following(int index) const { return index + 1 < size ? index + 1 : 0; }

    float gainAt(int position) const {
        const int apart = std::abs(position - writeIndex);
        const int distance = apart >= size / 2 ? size - apart : apart;
        return distance < fadeFrames ? static_cast<float>(distance) / static_cast<float>(fadeFrames) : 1.0f;
    }

    StereoBuffer frames;
    std::array<int, kNumTaps> taps{};
    int writeIndex = 0;
    int size = 1;
    float fade = 0.125f;
    int fadeFrames = 0;
};

} // namespace

class GranularShifterEffect::Voice final : public VoiceOf<GranularShifterEffect> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override { ring.setCapacity(getSampleRate()); }

    void handleParameterChange(int index, float value) override {
        if (index == kFadeRange)
            ring.setFade(kFadeSpan * value + kLeastFade);
        else if (index == kDelaySize)
            ring.setSize(getSampleRate() * ringSeconds(value));
    }

    void resetDsp() override { ring.clear(); }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        const float mix = getVoiceParameter(kDryWet);
        const bool fourTaps = isOn(getVoiceParameter(kFourTaps));
        const bool usableInput = isUsableStereo(inputs, offset, count, loudestSummable(fourTaps ? 4 : 2));
        if (fourTaps)
            mapStereo(inputs, outputs, offset, count,
                      [&](Stereo dry) { return blend(dry, ring.process<4>(dry), mix); });
        else
            mapStereo(inputs, outputs, offset, count,
                      [&](Stereo dry) { return blend(dry, ring.process<2>(dry), mix); });
        // The taps would come round to a sample that was not finite, or too loud to sum, for as long as the ring lasts.
        if (!usableInput)
            ring.clear();
        return true;
    }

private:
    TapRing ring;
};

GranularShifterEffect::GranularShifterEffect(const ModuleContext& context) : MvnEffect(context) {
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Fade Range", .defaultValue = 0.5f},
        {.name = "Delay Size",
         .defaultValue = 0.5f,
         .text = [](float value) { return Fendrel::formatDuration(ringSeconds(value)); }},
        {.name = "4 Taps", .defaultValue = 1.0f, .text = onOffText},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> GranularShifterEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
