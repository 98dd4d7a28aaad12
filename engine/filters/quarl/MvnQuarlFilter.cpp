/*
 * Wraps several filter circuits in one module template, with the parameters that each circuit has.
 * SteeredCircuit turns parameter values into circuit settings and picks the processing step, and
 * the voices and the response curve share it. A voice only marks itself dirty when a parameter
 * changes, and brings its circuit up to date at the start of the next block. update() must
 * therefore come before run() on a fresh circuit. Nothing is smoothed, so a change takes effect
 * from one block to the next.
 */
#include "engine/filters/quarl/MvnQuarlFilter.h"

#include "dsp/filters/quarl/DiodeLadderFilter.h"
#include "dsp/filters/quarl/Korg35Filter.h"
#include "dsp/filters/quarl/MoogLadderFilter.h"
#include "dsp/filters/quarl/SvfFilter.h"
#include "dsp/filters/quarl/Va1Filter.h"
#include "dsp/maths/Dispatch.h"
#include "engine/filters/common/CutoffScale.h"
#include "engine/filters/common/FilterLoops.h"

namespace Mvn::Filter {
namespace {

using namespace Fendrel::Dsp;

constexpr CutoffScale kScale;
/// Rez spreads the circuits' resonance from 1 to 10.
constexpr float kLowestResonance = 1.0f;
// A Rez of 0.5 gives 0.5 * 9 + 1 = 5.5.
constexpr float kResonanceSpan = 9.0f;

/// A circuit with the parameters that steer it, as a voice and the response curve both need it.
template <typename Circuit>
class SteeredCircuit {
public:
    // These flags decide which parameters a circuit has. The index constants below and the
    // module's constructor both follow from them.
    static constexpr bool kHasRez = !std::is_same_v<Circuit, Quarl::Va1Filter>;
    static constexpr bool kIsLadder = std::is_base_of_v<Quarl::LadderOutputs, Circuit>;
    static constexpr bool kHasSem = std::is_same_v<Circuit, Quarl::SvfFilter>;

    /// `valueOf` reads a parameter. The coefficients are worked out only if they would change.
    void update(float sampleRate, auto valueOf) {
        // The output comes first, because on a ladder it decides whether the analog-matched
        // coefficients are needed.
        output = choiceIndex(valueOf(kOutput), kNumOutputs);

        bool matched = false;
        if constexpr (kIsLadder) {
            matched = Circuit::isAnalogMatched(output);
            // Goes straight into the circuit and does not by itself cause the coefficients to be
            // worked out again.
            circuit.bassComp = valueOf(kBassComp);
        }
        if constexpr (kHasSem)
            semSaturation = isOn(valueOf(kSem));

        // The cutoff is capped in proportion to the sample rate, so a low rate lowers the highest
        // cutoff that Rez and the circuit meet.
        Quarl::Tuning wanted{.cutoffHz =
                                 std::min(kScale.toHz(valueOf(MvnFilter::kCutoff)), kMaxCutoffRatio * sampleRate),
                             .sampleRate = sampleRate};
        if constexpr (kHasRez)
            wanted.resonance = valueOf(kRez) * kResonanceSpan + kLowestResonance;
        const bool changed = std::exchange(tuning, wanted) != wanted;
        // The exchange has to stand on the left of the "or". On the right it would be skipped
        // whenever the tuning changed, and analogMatched would keep a stale value.
        if (std::exchange(analogMatched, matched) != matched || changed) {
            circuit.updateCoefficients(tuning);
            if constexpr (kIsLadder) {
                // Works on the coefficients just computed, so it must follow updateCoefficients().
                // Leaving the matched output computes them afresh, without this step.
                if (matched)
                    Quarl::keepAnalogMatchedLoopStable(circuit, tuning);
            }
        }
    }

    bool isFinite() const { return circuit.isFinite(); }

    /// Hands `loop` the one-frame step of the chosen output and saturator.
    void run(auto loop) {
        // Calls `loop` exactly once. Output and saturator are fixed before it starts, so the step
        // itself has no branch on them.
        withConstantIndex<kNumOutputs>(output, [&](auto heard) {
            constexpr int kHeard = heard.value;
            if constexpr (!kHasSem)
                loop([this](Stereo input) { return circuit.template process<kHeard>(input); });
            else if (semSaturation)
                loop([this](Stereo input) { return circuit.template process<kHeard, true>(input); });
            else
                loop([this](Stereo input) { return circuit.template process<kHeard, false>(input); });
        });
    }

private:
    static constexpr int kRez = MvnFilter::kCutoff + 1;
    static constexpr int kBassComp = kRez + 1;
    // Shares its index with kBassComp, which works because no circuit may have both parameters.
    static constexpr int kSem = kRez + 1;
    // The flags count as 0 or 1. A circuit with Rez and Bass Comp has its output at kCutoff + 3,
    // one with none of the three at kCutoff + 1.
    static constexpr int kOutput = MvnFilter::kCutoff + 1 + kHasRez + kIsLadder + kHasSem;
    static constexpr int kNumOutputs = std::size(Circuit::kOutputNames);

    Circuit circuit;
    /// No cutoff is 0, so the first update always computes.
    Quarl::Tuning tuning;
    /// Whether the coefficients were last worked out for the "ANM" chain of a ladder.
    bool analogMatched = false;
    int output = 0;
    bool semSaturation = false;
};

} // namespace

template <typename Circuit>
class MvnQuarlFilter<Circuit>::Voice final : public MvnVoice {
public:
    using MvnVoice::MvnVoice;

    void handleParameterChange(int index, float) override {
        // However many parameters change between two blocks, one update covers them. The wet share
        // needs no flag, as it is read for each block.
        if (index >= kCutoff)
            coefficientsDirty = true;
    }

    void resetDsp() override {
        // This also wipes the tuning and the chosen output, so the flag must be set for the next
        // block to restore them.
        filter = {};
        coefficientsDirty = true;
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // The flag is cleared as it is read, so blocks without a change go straight to the
        // circuit.
        if (std::exchange(coefficientsDirty, false))
            filter.update(getModule().getSampleRate(), [this](int index) { return getVoiceParameter(index); });
        filter.run([&](auto step) { filterStereo(inputs, outputs, offset, count, getVoiceParameter(kDryWet), step); });
        // A sample that is not finite would stay in the filter for good.
        if (!filter.isFinite())
            resetDsp();
        return true;
    }

private:
    SteeredCircuit<Circuit> filter;
    bool coefficientsDirty = true;
};

template <typename Circuit>
MvnQuarlFilter<Circuit>::MvnQuarlFilter(const ModuleContext& context) : MvnFilter(context) {
    using Steered = SteeredCircuit<Circuit>;
    // The rows must be added in the order that the index constants of SteeredCircuit assume:
    // cutoff, Rez, then Bass Comp or SEM, and the output last.
    addFilterParameters({cutoffParameter([](float value) { return kScale.toHz(value); })});
    if constexpr (Steered::kHasRez)
        addFilterParameters({{.name = "Rez"}});
    if constexpr (Steered::kIsLadder)
        addFilterParameters({{.name = "Bass Comp"}});
    if constexpr (Steered::kHasSem)
        addFilterParameters({{.name = "SEM", .text = onOffText}});
    addFilterParameters(
        {{.name = "Output", .text = [](float value) { return choiceEntry(Circuit::kOutputNames, value); }}});
}

template <typename Circuit>
void MvnQuarlFilter<Circuit>::computeImpulseResponse(std::span<float> out) const {
    // The circuit is a stereo one, so the impulse is widened to Stereo and only the left lane is
    // kept.
    SteeredCircuit<Circuit> filter;
    filter.update(getSampleRate(), [this](int index) { return getLimitedParameter(index); });
    filter.run([&](auto step) { recordImpulseResponse(out, [&](float input) { return step(input).left(); }); });
}

template <typename Circuit>
std::unique_ptr<Fendrel::IVoiceManager> MvnQuarlFilter<Circuit>::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// The member definitions exist only in this source file, so a circuit must be listed here before
// other files can link against its module.
template class MvnQuarlFilter<Quarl::DiodeLadderFilter>;
template class MvnQuarlFilter<Quarl::Korg35Filter>;
template class MvnQuarlFilter<Quarl::MoogLadderFilter>;
template class MvnQuarlFilter<Quarl::SvfFilter>;
template class MvnQuarlFilter<Quarl::Va1Filter>;

} // namespace Mvn::Filter
