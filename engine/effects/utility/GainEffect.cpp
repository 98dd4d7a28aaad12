/*
 * Multiplies both channels by one smoothed gain, read off a curve with a bend at its middle. The
 * settings give the curve's three points in decibels, and their amplitudes are derived beforehand
 * so that the curve can be read in either unit. A voice folds "Gain" and "Dry/Wet" into a single
 * target for its smoother, which the audio loop then follows. The parameter's text reads the same
 * curve, without "Dry/Wet".
 */
#include "engine/effects/utility/GainEffect.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "dsp/smoothing/Glide.h"
#include "engine/effects/common/EffectParameters.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr float kMuteDb = -96.0f;
constexpr float kLowestDb = std::numeric_limits<float>::lowest();

// A level below -96 dB gives exactly 0, so the default minimum of -1000 dB is true silence. -96 dB
// itself is still converted.
float gainOf(float gainDb) {
    return gainDb < kMuteDb ? 0.0f : dbToLinear(gainDb);
}

/// Two straight lines that meet at position 0.5.
float alongCurve(float position, float start, float center, float end) {
    return position > 0.5f ? blend(center, end, 2.0f * position - 1.0f) : blend(start, center, 2.0f * position);
}

} // namespace

struct GainEffect::Options {
    float minDb = -1000.0f;
    float maxDb = 6.0f;
    float centerDb = 0.0f;
    /// Whether the curve is straight in amplitude, and not in decibels.
    bool linear = true;
    bool invert = false;
    float smoothingMs = 50.0f;

    float minGain = 0.0f;
    float maxGain = 0.0f;
    float centerGain = 0.0f;

    void describe(SettingsTable& table) {
        table.add("minGain", minDb, kLowestDb, kLoudestFiniteDb);
        table.add("maxGain", maxDb, kLowestDb, kLoudestFiniteDb);
        table.add("centerGain", centerDb, kLowestDb, kLoudestFiniteDb);
        table.add("linear", linear);
        table.add("invert", invert);
        table.add("dryWetDezipperTime", smoothingMs);
    }

    /// Without a centre, the curve is one straight line.
    void afterRead(const mvnjson::value& state) {
        if (state.contains("centerGain"))
            return;
        // The centre lies halfway in the unit in which the curve is straight. From -1000 to 6 dB
        // the amplitudes are 0 and about 2, so the centre is about 1, or 0 dB. Two muted ends give
        // 0, which has no finite level in decibels, hence the fallback.
        if (linear) {
            const float halfway = blend(gainOf(minDb), gainOf(maxDb), 0.5f);
            centerDb = halfway > 0.0f ? linearToDb(halfway) : kMuteDb;
        } else {
            centerDb = blend(minDb, maxDb, 0.5f);
        }
    }

    // Has to run after any change to the three levels, a centre filled in by `afterRead` included,
    // because the linear curve reads just these amplitudes.
    void derive() {
        minGain = gainOf(minDb);
        maxGain = gainOf(maxDb);
        centerGain = gainOf(centerDb);
    }

    float gainAt(float position) const {
        const float gain = linear ? alongCurve(position, minGain, centerGain, maxGain)
                                  : gainOf(alongCurve(position, minDb, centerDb, maxDb));
        return invert ? -gain : gain;
    }
};

class GainEffect::Voice final : public VoiceOf<GainEffect> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override {
        gain.setTime(options.smoothingMs, getSampleRate());
        updateGain();
    }

    void handleParameterChange(int index, float) override {
        if (index == kGain || index == kDryWet)
            updateGain();
    }

    void resetDsp() override { gain.snap(); }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        const float* const inLeft = inputs[0] + offset;
        const float* const inRight = inputs[1] + offset;
        float* const outLeft = outputs[0] + offset;
        float* const outRight = outputs[1] + offset;
        // Each frame is read on both channels before either is written, so the outputs may be the inputs.
        glide(gain, count, [=](int frame, auto factor) {
            using Value = decltype(factor);
            const Value left = samplesAt<Value>(inLeft, frame), right = samplesAt<Value>(inRight, frame);
            setSamplesAt(outLeft, frame, left * factor);
            setSamplesAt(outRight, frame, right * factor);
        });
        gain.settle();
        return true;
    }

private:
    void updateGain() {
        // "Dry/Wet" moves the factor from 1 to the curve's gain. With an inverted gain of -1 it
        // passes through 0 halfway, so the sound cancels there.
        gain.setTarget(blend(1.0f, options.gainAt(getVoiceParameter(kGain)), getVoiceParameter(kDryWet)));
    }

    const Options& options = getModule().options;
    Dezipper gain;
};

GainEffect::GainEffect(const ModuleContext& context) : MvnEffect(context), options(addSettings<Options>()) {
    // The parameter counts as bipolar when the two ends mirror each other, as -12 and 12 dB do.
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Gain",
         .defaultValue = 0.5f,
         .text = [this](float value) { return gainText(options.gainAt(value)); },
         .bipolar = [this] { return options.minDb + options.maxDb == 0.0f; }},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> GainEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
