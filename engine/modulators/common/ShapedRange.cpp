/*
 * Turns an input into a value between Min and Max: positionOf places it on 0..1, ShapedRange bends
 * it, and the result is spread over the range. The curve for display works from a copy of the
 * three parameters, which notifyChanged renews.
 */
#include "engine/modulators/common/ShapedRange.h"

#include "dsp/maths/Shapers.h"

namespace Mvn {

using Fendrel::Dsp::blend;

float shapeCurve(float position, float bend) {
    // A negative bend is the positive curve turned half round about (0.5, 0.5), so the cubic below
    // gets bends from 0 up.
    if (bend < 0.0f)
        return 1.0f - shapeCurve(1.0f - position, -bend);
    // The curve leaves 0 with this slope and reaches 1 flat. A bend of 1 gives 3, and position 0.5
    // then yields 0.875.
    const float firstSlope = 2.0f * bend + 1.0f;
    return (((firstSlope - 2.0f) * position + (3.0f - 2.0f * firstSlope)) * position + firstSlope) * position;
}

float ShapedRange::at(float position) const {
    // The cubic is not straight even without a bend, so it is faded in.
    const float bend = 2.0f * shape - 1.0f;
    // With shape 0.75 the bend is 0.5: position 0.5 becomes 0.75, then 0.9375, and the half blend
    // with the straight line gives 0.71875.
    const float bent = shapeCurve(shapeCurve(position, bend), bend);
    return blend(min, max, blend(position, bent, std::abs(bend)));
}

class ShapedRangeModulator::Curve final : public Fendrel::SampleProvider {
public:
    Curve(const ShapedRangeModulator& source, int count, int inputSpan)
        : modulator(source), numPoints(static_cast<std::uint64_t>(count)), span(static_cast<float>(inputSpan)) {}

    std::uint64_t getNumSamples() const override { return numPoints; }
    Fendrel::ValueRange getValueRange() const override { return Fendrel::ValueRange::Positive; }
    void notifyChanged() override { range = modulator.getShapedRange(); }

    float getSample(std::uint64_t index) const override {
        if (index >= numPoints)
            return 0.0f;
        // The test above also keeps a count of 0 from being divided by.
        return range.at(modulator.positionOf(static_cast<float>(index) * span / static_cast<float>(numPoints)));
    }

private:
    const ShapedRangeModulator& modulator;
    const std::uint64_t numPoints;
    const float span;
    ShapedRange range;
};

ShapedRangeModulator::ShapedRangeModulator(const ModuleContext& context) : CurveModulator(context) {
    addParameters<kFirstModulatorParameter, kFirstOwnParameter>({
        {.name = "Min"},
        {.name = "Max", .defaultValue = 1.0f},
        {.name = "Shape", .defaultValue = 0.5f},
    });
    addCurveParameters({kMin, kMax, kShape});
}

ShapedRange ShapedRangeModulator::getShapedRange() const {
    return {getLimitedParameter(kMin), getLimitedParameter(kMax), getLimitedParameter(kShape)};
}

float ShapedRangeModulator::positionOf(float input) const {
    return Fendrel::Dsp::clampUnit(input);
}

std::unique_ptr<Fendrel::SampleProvider> ShapedRangeModulator::createCurve(int numPoints, int periods) const {
    return std::make_unique<Curve>(*this, numPoints, periods);
}

} // namespace Mvn
