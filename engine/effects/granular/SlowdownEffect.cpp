/*
 * Every incoming frame goes into a ring, whether or not the effect is engaged. While it is
 * disengaged, the dry signal passes through and the read position is moved up to the write index
 * after each block. While it is engaged, the read position moves at its own speed, and what it
 * reads is mixed with the dry signal.
 */
#include "engine/effects/granular/SlowdownEffect.h"

#include "engine/base/text/Numbers.h"
#include "engine/effects/granular/StereoBuffer.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {

using namespace Fendrel::Dsp;

struct SlowdownEffect::Options {
    static constexpr float kLongestSeconds = 300.0f;
    static constexpr float kSpeedLimit = 1000.0f;

    float maxLengthSeconds = 20.0f;
    float minSpeed = 0.25f;

    void describe(SettingsTable& table) {
        table.add("maxLengthSeconds", maxLengthSeconds, 0.0f, kLongestSeconds);
        table.add("minPlaybackpeed", minSpeed, -kSpeedLimit, kSpeedLimit); // Stored content spells it so.
    }

    // With the default minimum of 0.25, position 0 gives 0.25, 0.5 gives 0.625 and 1 gives full
    // speed.
    float speedAt(float position) const { return static_cast<float>(blend<double>(minSpeed, 1.0, position)); }
};

class SlowdownEffect::Voice final : public VoiceOf<SlowdownEffect> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override {
        // Only a new length resets the voice: the old read position could lie beyond a shorter
        // ring.
        if (recording.resize(getSampleRate() * options.maxLengthSeconds + 1.0f))
            resetDsp();
    }

    /// Wiping megabytes would hold up the audio thread at every note, so what is left in the ring only counts as
    /// silent.
    void resetDsp() override {
        recording.rewind();
        numRecorded = 0;
        readPosition = 0.0;
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        if (isOn(getVoiceParameter(kEngaged))) {
            const float mix = getVoiceParameter(kDryWet);
            const float speed = options.speedAt(getVoiceParameter(kSpeed));
            mapStereo(inputs, outputs, offset, count, [&](Stereo dry) {
                // Recording comes first, because the first read after engaging is at the index
                // that this frame fills.
                record(dry);
                return blend(dry, play(speed), mix);
            });
        } else {
            mapStereo(inputs, outputs, offset, count, [&](Stereo dry) {
                record(dry);
                return dry;
            });
            readPosition = recording.getWriteIndex();
        }
        return true;
    }

private:
    void record(Stereo frame) {
        // Taken before the write, which may wrap the index to 0. In a ring of 100, writing at 99
        // makes this 100, where it stays until a reset.
        numRecorded = std::max(numRecorded, recording.getWriteIndex() + 1);
        recording.write(frame);
    }

    Stereo recordedAt(int index) const { return index < numRecorded ? recording.at(index) : Stereo(); }

    Stereo play(float speed) {
        const auto index = static_cast<int>(readPosition);
        const auto fraction = static_cast<float>(readPosition - index);
        // In a ring of 100, 99.75 at speed 0.5 goes on to 0.25. Negative speeds wrap too.
        readPosition = recording.wrap(readPosition + speed);
        return blend(recordedAt(index), recordedAt(recording.following(index)), fraction);
    }

    const Options& options = getModule().options;
    StereoBuffer recording;
    int numRecorded = 0;
    /// In single precision, the speed would be rounded deep in the ring.
    double readPosition = 0.0;
};

SlowdownEffect::SlowdownEffect(const ModuleContext& context) : MvnEffect(context), options(addSettings<Options>()) {
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Speed",
         .defaultValue = 0.5f,
         .text = [this](float value) { return 'x' + Fendrel::formatFixed(options.speedAt(value), 2); }},
        {.name = "Engaged", .text = onOffText},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> SlowdownEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
