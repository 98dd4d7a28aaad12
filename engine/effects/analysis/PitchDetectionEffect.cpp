#include "engine/effects/analysis/PitchDetectionEffect.h"

#include "dsp/spectral/WaveletPitchTracker.h"
#include "engine/base/music/TuningScale.h"
#include "engine/modules/core/EffectVoiceWithLatency.h"

namespace Mvn {
namespace {

constexpr float kHighestNote = 127.0f;
constexpr int kLongestAnalysis = 1 << 18;

} // namespace

struct PitchDetectionEffect::Options {
    /// The analysis takes the largest power of two that is not above this.
    int latencyFrames = 4096;

    void describe(SettingsTable& table) { table.add("latency", latencyFrames, 1, kLongestAnalysis); }
};

class PitchDetectionEffect::Voice final : public VoiceOf<PitchDetectionEffect, EffectVoiceWithLatency> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override {
        setLatency(getModule().options.latencyFrames);
        mono.resize(static_cast<std::size_t>(getLatency()));
        tracker.setMaxLength(getLatency());
    }

private:
    /// Without a pitch, the last reading stands.
    bool processFixedBlock(float** inputs, float**, int length) override {
        if (getModule().getSource() == Source::None)
            return true;
        // A single channel is taken as it is: the tracker takes a signal below its silence for none.
        const auto [first, second] = getModule().selectChannels(inputs);
        if (getModule().getSource() == Source::Both)
            std::transform(first, first + length, second, mono.begin(), std::plus{});
        else
            std::copy_n(first, length, mono.begin());
        if (const auto pitchHz = tracker.track(mono, getSampleRate()))
            getModule().publish(Fendrel::defaultTuningScale().getNoteForFrequency(*pitchHz) / kHighestNote);
        return true;
    }

    std::vector<float> mono;
    Fendrel::Dsp::WaveletPitchTracker tracker;
};

PitchDetectionEffect::PitchDetectionEffect(const ModuleContext& context)
    : AnalyserEffect(context, "Pitch"), options(addSettings<Options>()) {
    addParameters({{.name = "Unused"}});
}

std::unique_ptr<Fendrel::IVoiceManager> PitchDetectionEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
