/*
 * Scales the left and the right channel by a gain each, without moving sound from one to the
 * other. "Pan" picks the pair of gains by one of four laws, "Dry/Wet" draws both towards 1, and
 * the results become the targets of two smoothers. Rendering follows the smoothers while either
 * moves and multiplies by constants once both rest.
 */
#include "engine/effects/utility/PanEffect.h"

#include "dsp/maths/FastSine.h"
#include "dsp/maths/Shapers.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {

using namespace Fendrel::Dsp;

struct PanEffect::Options {
    /// Both gains are 1 at the centre, whatever compensation the product asks for.
    bool unityCenterGain = false;
    bool linearFade = false;
    float smoothingMs = 0.0f;

    void describe(SettingsTable& table) {
        table.add("unityCenterGain", unityCenterGain);
        table.add("linearFade", linearFade);
        table.add("dezipperTime", smoothingMs);
    }
};

class PanEffect::Voice final : public VoiceOf<PanEffect> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override {
        left.setTime(options.smoothingMs, getSampleRate());
        right.setTime(options.smoothingMs, getSampleRate());
        updateGains();
    }

    void handleParameterChange(int index, float) override {
        if (index == kPan || index == kDryWet)
            updateGains();
    }

    void reservedVoiceHook20() override { resetDsp(); }

    void resetDsp() override {
        left.snap();
        right.snap();
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // Both must rest before the constant gains may be used. If one still moves, both are
        // stepped once a frame, so that they stay in time with each other.
        if (left.isSettled() && right.isSettled()) {
            const Stereo gains(left.getTarget(), right.getTarget());
            mapStereo(inputs, outputs, offset, count, [=](Stereo frame) { return frame * gains; });
        } else {
            mapStereo(inputs, outputs, offset, count,
                      [this](Stereo frame) { return frame * Stereo(left.next(), right.next()); });
            left.settle();
            right.settle();
        }
        return true;
    }

private:
    // The module's own laws apply unless the centre is held at unity. The linear law then gives
    // 0.5 and 1.5 at a pan of 0.75, and 0 and 2 at the right end. The sine law ends at about 1.41,
    // the inverse of its 0.707 at the centre.
    PanGains gainsAt(float pan) const {
        if (!options.unityCenterGain)
            return options.linearFade ? getModule().computeLinearPanGains(pan) : getModule().computePanGains(pan);
        if (options.linearFade)
            return {2.0f * (1.0f - pan), 2.0f * pan};
        // One factor, taken once, that brings the sine law to 1 at the centre.
        constexpr float kUnityScale = 1.0f / quarterSine<5>(0.5f);
        return {fastSinHalfPi(1.0f - pan) * kUnityScale, fastSinHalfPi(pan) * kUnityScale};
    }

    void updateGains() {
        const PanGains gains = gainsAt(getVoiceParameter(kPan));
        // At half "Dry/Wet", gains of 0.5 and 1.5 become 0.75 and 1.25.
        left.setTarget(blend(1.0f, gains.left, getVoiceParameter(kDryWet)));
        right.setTarget(blend(1.0f, gains.right, getVoiceParameter(kDryWet)));
    }

    const Options& options = getModule().options;
    Dezipper left;
    Dezipper right;
};

PanEffect::PanEffect(const ModuleContext& context) : MvnEffect(context), options(addSettings<Options>()) {
    addParameters<kFirstEffectParameter, kParameterCount>(
        {{.name = "Pan", .defaultValue = 0.5f, .text = Fendrel::formatPanValue, .bipolar = true}});
}

std::unique_ptr<Fendrel::IVoiceManager> PanEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
