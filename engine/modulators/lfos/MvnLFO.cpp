/*
 * Plays a selectable waveform from a phase oscillator that advances once a tick. The voice passes
 * each value to `ShapedVoice`, and the curve evaluates the same kind of oscillator at chosen
 * phases to draw it. The options hold the shape list, the one-shot switch and the flag that makes
 * loading a program set "Speed x".
 */
#include "engine/modulators/lfos/MvnLFO.h"

namespace Mvn {
namespace {

using Fendrel::Dsp::LfoShape;
using Fendrel::Dsp::SimpleLfo;

/// "/2".
constexpr float kLegacySpeedMultiplier = 0.375f;

} // namespace

struct MvnLFO::Options {
    LfoShapeList shapes{LfoShape::Square};
    /// For programs from before there were settings, which expect half the rate.
    bool legacyMode = false;
    bool oneShot = false;

    void describe(SettingsTable& table) {
        table.add("legacyMode", legacyMode);
        table.add("oneShot", oneShot);
    }

    /// Settings without a list are from before there was a "Ramp Down".
    void afterRead(const mvnjson::value& state) {
        // Has to come before the read, so that a list in the state replaces these four.
        shapes.setIds({1, 2, 3, 4});
        shapes.read(state);
    }

    void afterWrite(mvnjson::value& state) const { shapes.write(state); }
    // A reset switches this on, although the member itself starts as false.
    void afterReset() { legacyMode = true; }
};

class MvnLFO::Voice final : public VoiceOf<MvnLFO, ShapedVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override {
        ShapedVoice::start();
        resetPhase();
    }

    void handleParameterChange(int index, float value) override {
        // Only switching on restarts the cycle; switching off goes to the base class.
        if (index == kRetrigger && isOn(value))
            resetPhase();
        else
            ShapedVoice::handleParameterChange(index, value);
    }

    void sourceHook() override {
        // Once the one-shot refuses a step, neither phase nor value moves, and the output holds
        // its last value.
        if (oneShot.allowsStep(oscillator.increment))
            setWaveValue(oscillator.next());
    }

private:
    void setRate(float hz, float secondsPerTick) override { oscillator.setCyclesPerStep(hz * secondsPerTick); }
    void setShape(LfoShape shape) override { oscillator.shape = shape; }

    // Sets the value at once, so the output doesn't show the old phase until the next tick.
    void resetPhase() {
        oscillator.phase = takeStartPhase(oscillator.shape);
        setWaveValue(oscillator.valueAt(oscillator.phase));
        oneShot.begin(getModule().options.oneShot);
    }

    SimpleLfo oscillator;
};

class MvnLFO::Curve final : public ShapedCurve {
public:
    Curve(const MvnLFO& source, int count, int periods) : ShapedCurve(source, count), numPeriods(periods) {}

    void notifyChanged() override { oscillator.shape = getSelectedShape(); }

private:
    float waveValueAt(int point) const override {
        // Phases run from -1 to 1. Point 150 of 200 over 2 periods lies at 1.5 cycles, of which
        // 0.5 remains, giving phase 0.
        const double cycles = static_cast<double>(point) * numPeriods / numPoints;
        return oscillator.valueAt(static_cast<float>(2.0 * (cycles - std::floor(cycles)) - 1.0));
    }

    const int numPeriods;
    SimpleLfo oscillator;
};

MvnLFO::MvnLFO(const ModuleContext& context) : ShapedLfo(context), options(addSettings<Options>()) {}

bool MvnLFO::setProgramState(const mvnjson::value& state, bool fromFullState) {
    const RestoreScope restoring(*this);
    const bool accepted = ShapedLfo::setProgramState(state, fromFullState);
    // Comes after the load, which brings in the flag and would otherwise overwrite this value. A
    // refused state changes nothing here, and the restore scope still covers the call.
    if (accepted && options.legacyMode)
        setParameter(kSpeedMultiplier, kLegacySpeedMultiplier);
    return accepted;
}

std::unique_ptr<Fendrel::IVoiceManager> MvnLFO::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

std::unique_ptr<Fendrel::SampleProvider> MvnLFO::createCurve(int numPoints, int periods) const {
    return std::make_unique<Curve>(*this, numPoints, periods);
}

const LfoShapeList& MvnLFO::getShapes() const {
    return options.shapes;
}

} // namespace Mvn
