#include "engine/modulators/maths/MvnSmoother.h"

#include "dsp/maths/Shapers.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/modulators/common/ControlGlide.h"
#include "engine/modulators/common/ValueText.h"

#include <limits>

namespace Mvn {

namespace {

/// Times are taken as they are: one of 0 or less glides at once. They are held within half the float range, since a
/// time past it would read as infinity, and the span between two times of opposite signs would leave the range.
constexpr float kLongestMs = std::numeric_limits<float>::max() / 2.0f;

} // namespace

struct MvnSmoother::Options {
    float minTimeMs = 1.0f;
    float maxTimeMs = 1000.0f;
    bool showsTargetText = false;

    void describe(SettingsTable& table) {
        table.add("minDelayTime", minTimeMs, -kLongestMs, kLongestMs);
        table.add("maxDelayTime", maxTimeMs, -kLongestMs, kLongestMs);
        table.add("displayFromTarget", showsTargetText);
    }

    float msAt(float time) const { return Fendrel::Dsp::blend(minTimeMs, maxTimeMs, time * time * time); }
};

class MvnSmoother::Voice final : public VoiceOf<MvnSmoother, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override { updateTime(); }

    void start() override {
        ModulatorVoice::start();
        output = glide.finish();
    }

    void handleParameterChange(int index, float value) override {
        if (index == kTime)
            updateTime();
        else if (index == kAmount)
            glide.setTarget(value);
    }

    void sourceHook() override { output = glide.tick(); }

private:
    void updateTime() { glide.setTime(getModule().options.msAt(getVoiceParameter(kTime)), getModule()); }

    ControlGlide glide;
};

MvnSmoother::MvnSmoother(const ModuleContext& context) : MvnModulator(context), options(addSettings<Options>()) {
    const auto timeText = [this](float time) { return Fendrel::formatDuration(options.msAt(time) * 0.001f); };
    addParameters<kFirstModulatorParameter, kParameterCount>({
        {.name = "Time", .defaultValue = 0.5f, .text = timeText},
        {.name = "Amount", .text = [this](float amount) { return amountText(amount); }},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> MvnSmoother::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

std::string MvnSmoother::amountText(float amount) const {
    const std::string text = options.showsTargetText ? linkedTargetText(*this, 0, amount) : std::string();
    return text.empty() ? percentText(kAmount, amount) : text;
}

} // namespace Mvn
