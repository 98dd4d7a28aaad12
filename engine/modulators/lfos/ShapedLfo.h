#pragma once

// The base of the LFOs that repeat a waveform, which is chosen from a list in their settings.

#include "dsp/generators/SimpleLfo.h"
#include "engine/modulators/common/CurveModulator.h"
#include "engine/modulators/lfos/LfoVoice.h"

namespace Mvn {

/// The settings that say which shapes "Shape" offers, and at which phase each one starts.
class LfoShapeList {
public:
    using LfoShape = Fendrel::Dsp::LfoShape;

    /// Offers every shape up to `last`, which is the last one that the oscillator has.
    explicit LfoShapeList(LfoShape last);

    /// Settings without a list keep the present one.
    void read(const mvnjson::value& settings);
    void write(mvnjson::value& settings) const;
    void setIds(std::vector<std::int64_t> newIds) { ids = std::move(newIds); }

    int getNumChoices() const { return static_cast<int>(ids.size()); }
    int getNumKnownShapes() const { return static_cast<int>(startPhases.size()); }
    /// `None` for an id that the oscillator does not have.
    LfoShape shapeOfId(std::int64_t id) const;
    /// The same for a value of "Shape". An empty list has only `None`.
    LfoShape shapeAt(float value) const;
    float startPhaseOf(LfoShape shape) const;

private:
    std::vector<std::int64_t> ids;
    /// By id.
    std::vector<float> startPhases;
};

class ShapedLfo : public CurveModulator, public LfoParameters {
public:
    enum : int {
        kShape = kFirstModulatorParameter,
        kRandomPhase = kNumLfoParameters,
        kRetrigger,
        kNumShapedParameters
    };

    int numWaveforms() const override { return getShapes().getNumKnownShapes(); }
    std::string getWaveformName(int index) const override;

protected:
    class ShapedVoice;
    class ShapedCurve;

    explicit ShapedLfo(const ModuleContext& context);

    virtual const LfoShapeList& getShapes() const = 0;

private:
    const LfoRate& rate;
};

class ShapedLfo::ShapedVoice : public LfoVoice {
public:
    explicit ShapedVoice(ShapedLfo& lfo) : LfoVoice(lfo, lfo.rate) {}

    ShapedLfo& getModule() const { return static_cast<ShapedLfo&>(LfoVoice::getModule()); }
    void handleParameterChange(int index, float value) override;
    void reservedVoiceHook20() override;

protected:
    /// Lets a voice run for one cycle.
    struct OneShot {
        bool active = false;
        /// The phase distance that is left.
        float remaining = 0.0f;

        void begin(bool isOneShot) { *this = {isOneShot, Fendrel::Dsp::NaiveSawOscillator::kCycleLength}; }
        bool hasEnded() const { return active && remaining <= 0.0f; }
        /// Pays for a step. False when the cycle has no room for it.
        bool allowsStep(float increment) { return !active || (remaining > 0.0f && (remaining -= increment) >= 0.0f); }
    };

    virtual void setShape(Fendrel::Dsp::LfoShape shape) = 0;
    /// The shape's own, or a random one.
    float takeStartPhase(Fendrel::Dsp::LfoShape shape) const;

    /// From 0 to 1.
    void setWaveValue(float value) {
        waveValue = value;
        publishOutputs();
    }

    OneShot oneShot;

private:
    void publishOutputs() final { output = inOutputRange(waveValue); }
    void updateShape();

    float waveValue = 0.0f;
};

class ShapedLfo::ShapedCurve : public Fendrel::SampleProvider {
public:
    ShapedCurve(const ShapedLfo& source, int count) : lfo(source), numPoints(count) {}

    std::uint64_t getNumSamples() const final { return static_cast<std::uint64_t>(numPoints); }
    float getSample(std::uint64_t index) const final;

protected:
    /// From 0 to 1.
    virtual float waveValueAt(int point) const = 0;
    Fendrel::Dsp::LfoShape getSelectedShape() const;

    const ShapedLfo& lfo;
    const int numPoints;
};

} // namespace Mvn
