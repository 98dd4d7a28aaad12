#include "engine/modulators/envelopes/MvnRamp.h"

#include "dsp/maths/Shapers.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/project/MvnProject.h"

#include <limits>

namespace Mvn {

struct MvnRamp::Options {
    float minTimeMs = 10.0f;
    float maxTimeMs = 10000.0f;
    /// On every note, and after every program.
    bool triggerAtStartup = false;

    void describe(SettingsTable& table) {
        // Not held within limits: a run that comes to less than no ticks, or to more than an int holds, is cut.
        table.add("minTime", minTimeMs);
        table.add("maxTime", maxTimeMs);
        table.add("triggerAtStartup", triggerAtStartup);
    }

    float timeOf(float ms) const {
        const float share = maxTimeMs != minTimeMs ? (ms - minTimeMs) / (maxTimeMs - minTimeMs) : 0.0f;
        return share > 0.0f ? std::sqrt(share) : 0.0f;
    }
};

class MvnRamp::Voice final : public VoiceOf<MvnRamp, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    /// A voice that is started again goes on from where its last run stopped.
    void start() override {
        ModulatorVoice::start();
        updateOutput();
    }

    void handleParameterChange(int index, float value) override {
        if (index == kTime)
            retime();
        else if (index == kRetrigger && isOn(value))
            trigger();
    }

    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        ModulatorVoice::noteOn(channel, note, velocity);
        triggerIfAutomatic();
    }

    void reservedVoiceHook20() override { triggerIfAutomatic(); }
    /// A run keeps the ticks that it was given; the next one is counted at the new rate.
    void setSampleRate(float) override {}
    void setTempo(float) override { retime(); }
    void setTempoSync(bool) override { retime(); }
    bool isSilenced() const override { return remainingTicks == 0; }

    void sourceHook() override {
        if (remainingTicks > 0) {
            --remainingTicks;
            phase = 1.0f - static_cast<float>(remainingTicks) * step;
        }
        updateOutput();
    }

private:
    /// Covers what is left of the way at the speed that "Time" gives. The run starts exactly at `from`.
    void runFrom(float from) {
        const MvnRamp& ramp = getModule();
        const float length =
            std::trunc(ramp.secondsAt(getVoiceParameter(kTime)) * getSampleRate() * ramp.getControlRateInverse());
        const float way = 1.0f - from;
        remainingTicks = Fendrel::Dsp::truncateTo(std::round(length * way), 0, std::numeric_limits<int>::max());
        step = remainingTicks > 0 ? way / static_cast<float>(remainingTicks) : 0.0f;
        phase = remainingTicks > 0 ? from : 1.0f;
    }

    void retime() { runFrom(phase); }

    void trigger() {
        runFrom(0.0f);
        updateOutput();
    }

    void triggerIfAutomatic() {
        if (getModule().options.triggerAtStartup)
            trigger();
    }

    /// A finished run rests on "Max" itself, which the blend towards it can miss by a bit.
    void updateOutput() {
        const ShapedRange range{getVoiceParameter(kMin), getVoiceParameter(kMax), getVoiceParameter(kShape)};
        output = phase < 1.0f ? range.at(phase) : range.max;
    }

    float phase = 1.0f;
    int remainingTicks = 0;
    float step = 0.0f;
};

MvnRamp::MvnRamp(const ModuleContext& context) : ShapedRangeModulator(context), options(addSettings<Options>()) {
    addParameters<kFirstOwnParameter, kParameterCount>({
        {.name = "Time",
         .defaultValue = 0.5f,
         .text = [this](float time) { return timeText(time); },
         .range =
             [this] {
                 return ParameterRange{options.minTimeMs, options.maxTimeMs};
             },
         .normalize = [this](float ms) { return options.timeOf(ms); }},
        {.name = "Retrigger", .text = onOffText},
    });
}

float MvnRamp::valueFromText(int index, const std::string& text) const {
    if (index == kTime && isTempoSynced())
        return flipAsDelay(tempoSyncedValueOfText(text));
    return ShapedRangeModulator::valueFromText(index, text);
}

std::unique_ptr<Fendrel::IVoiceManager> MvnRamp::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

float MvnRamp::secondsAt(float time) const {
    if (isTempoSynced())
        return tempoSyncedTime(time);
    return Fendrel::Dsp::blend(options.minTimeMs, options.maxTimeMs, time * time) * 0.001f;
}

std::string MvnRamp::timeText(float time) const {
    return isTempoSynced() ? tempoSyncedText(flipAsDelay(time)) : Fendrel::formatDuration(secondsAt(time));
}

float MvnRamp::flipAsDelay(float value) const {
    return getProject().getOptions().flipTempoSyncDelays ? 1.0f - value : value;
}

} // namespace Mvn
