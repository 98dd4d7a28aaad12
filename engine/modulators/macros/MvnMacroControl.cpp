/*
 * Passes four control values through glides to four outputs, and asks for a control's script when
 * it receives a value that is on. The voice gets parameter changes, applies the linked mode, sets
 * the glide targets and moves the outputs at each tick. The module holds the options that the
 * voices read, rounds the values of switches and makes the texts. Scripts are requested by the
 * voice but run later, on the GUI thread.
 */
#include "engine/modulators/macros/MvnMacroControl.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/modulators/common/ControlGlide.h"
#include "engine/modulators/common/ValueText.h"
#include "engine/script/Class.h"

namespace Mvn {
namespace {

/// In linked mode, while the first control is on, the third follows the second.
enum : int { kCoupling, kLeader, kFollower };

// The settings of one control. Kinds other than those tested below are kept as they are and act as
// plain controls.
struct Control {
    /// The product's scripts may tell more kinds apart than the engine does.
    std::int64_t kind = 0;
    // Empty when the control runs nothing; sendScript then makes no request.
    std::string script;
    float smoothingMs = 0.0f;
    ValueText text;

    bool isSwitch() const { return kind == 1 || kind == 2; }
    bool isBipolar() const { return kind == 3 || kind == 5; }
};

bool isControl(int control) {
    return control >= 0 && control < MvnMacroControl::kNumControls;
}

bool isControlParameter(int index) {
    return index >= MvnMacroControl::kFirstControl && isControl(index - MvnMacroControl::kFirstControl);
}

} // namespace

struct MvnMacroControl::Options {
    std::array<Control, kNumControls> controls;
    bool linkedMode = false;
    bool followerIgnoresWrites = true;

    void describe(SettingsTable& table) {
        for (int index = 0; index < kNumControls; ++index) {
            Control& control = controls[index];
            // Keys count from 1, so control 0 is stored under "k1", "s1" and "t1".
            const std::string number = std::to_string(index + 1);
            table.add("k" + number, control.kind);
            table.add("s" + number, control.script);
            table.add("t" + number, control.smoothingMs, 0.0f, ControlGlide::kLongestMs);
            control.text.describe(table, index);
        }
        table.add("linkedMode", linkedMode);
        // The 2 in this key matches the index of kFollower counted from 0, which is the third
        // control.
        table.add("disconnectKnob2InLinkedMode", followerIgnoresWrites);
    }

    void derive() {
        for (Control& control : controls)
            control.text.derive();
    }

    // Gives one number per control, in control order. Both script properties are built with it.
    std::vector<int> list(auto numberOf) const {
        std::vector<int> numbers;
        for (const Control& control : controls)
            numbers.push_back(static_cast<int>(numberOf(control)));
        return numbers;
    }
};

class MvnMacroControl::Voice final : public VoiceOf<MvnMacroControl, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override {
        // Without smoothing at first, so that the coupling sees this note's values as they arrive.
        glides = {};
        outputs.fill(0.0f);
        ModulatorVoice::start();
        restartGlides();
    }

    void reservedVoiceHook20() override { restartGlides(); }
    /// The values are not handed over again, which would run their scripts.
    void setSampleRate(float) override { restartGlides(); }

    void handleParameterChange(int index, float value) override {
        if (!isControlParameter(index))
            return;
        const int control = index - kFirstControl;
        const Options& options = getModule().options;
        // A write to the coupling is judged by its new value, because its output still holds the
        // old one here. For the other controls the output decides, so a smoothed coupling counts
        // as on once its glide has got far enough.
        if (options.linkedMode && isOn(control == kCoupling ? value : outputs[kCoupling].get())) {
            // Switching the coupling on brings the follower to the leader's present output, which
            // may be partway through a glide. After that, each write to the leader passes its full
            // target on. The follower is set before the written control, so its script is also
            // requested first.
            if (control == kCoupling)
                setControl(kFollower, outputs[kLeader]);
            else if (control == kLeader)
                setControl(kFollower, value);
            else if (control == kFollower && options.followerIgnoresWrites)
                return;
        }
        // Reached by the follower too when the coupling is off or its writes are not ignored. An
        // ignored write has returned above and neither moves the glide nor requests a script.
        setControl(control, value);
    }

    void sourceHook() override {
        for (int control = 0; control < kNumControls; ++control)
            outputs[control] = glides[control].tick();
    }

    float getOutputValue(int index) const override { return isControl(index) ? outputs[index].get() : 0.0f; }

private:
    // The script is requested at each call with a value that is on, without a comparison with the
    // previous value. Code that merely refreshes the glides must therefore not come through here.
    void setControl(int control, float value) {
        glides[control].setTarget(value);
        // Without smoothing the output is set now rather than at the next tick, so a coupling that
        // arrives just before another control already counts for it.
        if (glides[control].isImmediate())
            outputs[control] = value;
        if (isOn(value))
            getModule().sendScript(control);
    }

    void restartGlides() {
        const MvnMacroControl& macro = getModule();
        // The control rate is the number of samples in a tick: 48000 samples per second and 64
        // samples per tick give 750 ticks per second.
        const float ticksPerSecond = macro.getSampleRate() / static_cast<float>(macro.getControlRate());
        for (int control = 0; control < kNumControls; ++control) {
            glides[control].setTime(macro.options.controls[control].smoothingMs, ticksPerSecond);
            // The outputs are refreshed along with the times, so they need not wait for a tick.
            outputs[control] = glides[control].finish();
        }
    }

    std::array<ControlGlide, kNumControls> glides;
    std::array<Fendrel::Relaxed<float>, kNumControls> outputs;
};

MvnMacroControl::MvnMacroControl(const ModuleContext& context)
    : MvnModulator(context), options(addSettings<Options>()) {
    for (int control = 0; control < kNumControls; ++control) {
        addParameters({{.text = [this, control](float value) { return controlText(control, value); },
                        .bipolar = [this, control] { return options.controls[control].isBipolar(); }}});
    }
}

std::string MvnMacroControl::getParameterName(int index) const {
    return isControlParameter(index) ? getOutputName(index - kFirstControl) : MvnModulator::getParameterName(index);
}

std::string MvnMacroControl::getDefaultOutputName(int output) const {
    return isControl(output) ? numberedOutputName(output) : std::string();
}

std::unique_ptr<Fendrel::IVoiceManager> MvnMacroControl::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// Changes the value in place, after the base class has had its turn. Controls that are not
// switches keep what the base left.
void MvnMacroControl::filterParameterValue(int index, float& value) {
    MvnModulator::filterParameterValue(index, value);
    if (isControlParameter(index) && options.controls[index - kFirstControl].isSwitch())
        value = isOn(value) ? 1.0f : 0.0f;
}

// Asks either the link or the module, as fromLink says, and not one after the other. Without an
// answer the labels are tried, and the percentage comes last.
std::string MvnMacroControl::controlText(int control, float value) const {
    const ValueText& choice = options.controls[control].text;
    auto text = choice.fromLink ? choice.ofLink(*this, control, value) : choice.ofModule(*this, value);
    if (!text)
        text = choice.ofLabels(value);
    return text ? *text : percentText(kFirstControl + control, value);
}

// A shorter list leaves the remaining controls as they are, and surplus entries are ignored. The
// edit lock is held until the end, so it covers the call to the voices too, which restart their
// glides.
void MvnMacroControl::setControlKinds(const std::vector<int>& kinds) {
    const auto edit = lockForEdit();
    for (std::size_t control = 0; control < std::min(kinds.size(), options.controls.size()); ++control)
        options.controls[control].kind = kinds[control];
    forEachVoice([](MvnVoice& voice) { voice.reservedVoiceHook20(); });
}

void MvnMacroControl::sendScript(int control) {
    if (!options.controls[control].script.empty())
        getPluginEvents().runOnUiThread<&MvnMacroControl::runScript>(*this, getLifetime(), control);
}

// Reads the script when it runs, not when it was requested, so an edit made in between takes
// effect. The event gets a copy, and the stored text stays as it is.
void MvnMacroControl::runScript(std::uint64_t control) {
    std::string code = options.controls[control].script;
    getPluginEvents().evaluateScriptRequest.fire(code);
}

// "controlTypes" can be read and set, while "controlSteps" has no setter and gives the number of
// labels of each control.
void MvnMacroControl::bindScriptApi(mvnbind::Context& context) {
    using Self = MvnMacroControl;
    mvnbind::Class<Self>(context)
        .base<MvnModulator>()
        .property(
            "controlTypes",
            [](Self& self) { return self.options.list([](const Control& control) { return control.kind; }); },
            &Self::setControlKinds)
        .property("controlSteps", [](Self& self) {
            return self.options.list([](const Control& control) { return control.text.labels.size(); });
        });
}

} // namespace Mvn
