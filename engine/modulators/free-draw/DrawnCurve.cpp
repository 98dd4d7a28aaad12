/*
 * Reads a looped curve between its steps and edits it in place. valueAt() wraps the position and
 * blends two neighbouring steps. Edits that depend on other steps keep old and new values apart
 * until they are done, then store them through setStep(), which turns whatever is not finite into
 * 0. The pen methods share one step and value, so penDown() sets where the next stroke or
 * recording begins.
 */
#include "engine/modulators/free-draw/DrawnCurve.h"

#include "dsp/maths/Random.h"
#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"

#include <algorithm>
#include <cmath>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr int kNumSmoothingPasses = 16;
constexpr float kSurpriseFractalAmount = 0.25f;
/// A surprise starts from one to eight cycles of a sine, then makes one to sixteen random edits.
constexpr int kSurpriseCycleBits = 3;
constexpr int kSurpriseEditBits = 4;
/// Where normalising starts to look for the lowest step: a curve that lies wholly above it is stretched from there.
constexpr float kHighestLowest = 1e11f;

/// From 0 to 2^bits - 1.
int randomBits(int bits) {
    return static_cast<int>(SharedRandom::next() >> (32 - bits));
}

} // namespace

double DrawnCurve::wrap(double position) {
    if (position >= 0.0 && position <= kNumSteps)
        return position;
    if (!std::isfinite(position))
        return 0.0;
    const double rest = std::fmod(position, kNumSteps);
    // fmod() keeps the sign of the position: -1 gives -1 and becomes 511. A whole number of turns
    // lands on the end when it came from above, so 1024 gives 512, while -512 gives 0; abs()
    // removes the minus from that zero.
    return rest < 0.0 || (rest == 0.0 && position > 0.0) ? rest + kNumSteps : std::abs(rest);
}

void DrawnCurve::setStep(int index, float value) {
    if (hasStep(index))
        steps[index] = std::isfinite(value) ? value : 0.0f;
}

DrawnCurve::Steps DrawnCurve::getSteps() const {
    Steps values;
    std::ranges::copy(steps, values.begin());
    return values;
}

void DrawnCurve::setSteps(const Steps& values) {
    for (int i = 0; i < kNumSteps; ++i)
        setStep(i, values[i]);
}

float DrawnCurve::valueAt(double position) const {
    const double inside = wrap(position);
    const int index = static_cast<int>(inside);
    // Position 512 reads step 0, and 511.5 lies halfway between step 511 and step 0.
    return static_cast<float>(blend<double>(steps[index % kNumSteps], steps[(index + 1) % kNumSteps], inside - index));
}

void DrawnCurve::smooth() {
    Steps values = getSteps();
    for (int pass = 0; pass < kNumSmoothingPasses; ++pass) {
        // Each pass reads only the previous one; without the copy, a step would mix in a neighbour
        // that is already smoothed.
        const Steps old = values;
        for (int i = 0; i < kNumSteps; ++i)
            values[i] = (2.0f * old[i] + old[(i + kLastStep) % kNumSteps] + old[(i + 1) % kNumSteps]) * 0.25f;
    }
    setSteps(values);
}

void DrawnCurve::normalize() {
    Steps values = getSteps();
    const float lowest = std::min(std::ranges::min(values), kHighestLowest);
    // The top counts as at least 0, so a curve from -3 to -1 ends up between 0 and 2/3. A flat
    // curve at 0.5 has no span and stays as it is.
    const float span = std::max(std::ranges::max(values), 0.0f) - lowest;
    if (span == 0.0f)
        return;
    for (float& value : values)
        value = (value - lowest) / span;
    setSteps(values);
}

void DrawnCurve::fractalize(float amount) {
    const Steps old = getSteps();
    // Step 256 reads step 0 again. The upper half reads steps that this loop has already changed,
    // hence the copy.
    for (int i = 0; i < kNumSteps; ++i)
        setStep(i, old[i] + (old[2 * i % kNumSteps] + 1.0f) * amount * 0.5f);
    normalize();
}

void DrawnCurve::randomize() {
    for (auto& step : steps)
        step = SharedRandom::unipolar();
    normalize();
}

void DrawnCurve::applyToItself() {
    Steps values = getSteps();
    // Each value serves as a position: 0 reads step 0, 1 reads step 511, and 0.5 reads halfway
    // between steps 255 and 256. valueAt() needs the steps unchanged until the loop ends.
    for (float& value : values)
        value = valueAt(value * kLastStep);
    setSteps(values);
}

void DrawnCurve::surpriseMe() {
    const float angle = static_cast<float>(randomBits(kSurpriseCycleBits) + 1) * kTwoPi;
    for (int i = 0; i < kNumSteps; ++i)
        steps[i] = (std::sin(static_cast<float>(i) / kLastStep * angle) + 1.0f) * 0.5f;

    for (int editsLeft = randomBits(kSurpriseEditBits) + 1; editsLeft > 0; --editsLeft) {
        switch (randomBits(2)) {
        case 0:
            smooth();
            break;
        case 1:
            fractalize(kSurpriseFractalAmount);
            break;
        case 2:
            fractalize(-kSurpriseFractalAmount);
            break;
        default:
            applyToItself();
        }
    }
    // Smoothing and self-application do not normalise, and either can be the last edit.
    normalize();
}

void DrawnCurve::penDown(int step, float value) {
    step = clampedIndex(step, kNumSteps);
    setStep(step, value);
    penStep = step;
    penValue = value;
}

void DrawnCurve::strokeTo(int step, float value) {
    const int from = penStep;
    const int distance = std::abs(step - from);
    if (distance == 0) {
        penDown(step, value);
        return;
    }

    // From step 10 at 0.2 to step 14 at 0.6 the slope is 0.1, and steps 11 to 14 get 0.3 to 0.6.
    // The distance counts steps beyond the curve too, so the slope holds when the line runs off
    // it.
    const float slope = (value - penValue) / static_cast<float>(distance);
    float level = penValue;
    for (int i = 1; i <= distance; ++i) {
        level = clampUnit(level + slope);
        setStep(clampedIndex(step > from ? from + i : from - i, kNumSteps), level);
    }
    penStep = clampedIndex(step, kNumSteps);
    penValue = value;
}

void DrawnCurve::recordTo(int step, float value) {
    const int from = penStep;
    // From step 10 at 0.2 to step 14 at 0.6, this writes 0.2 to 0.5 on steps 10 to 13, and
    // penDown() adds the last. When no step has passed, the loop does not run and nothing is
    // divided by zero.
    for (int i = from; i < step; ++i)
        setStep(i, blend(penValue.get(), value, static_cast<float>(i - from) / static_cast<float>(step - from)));
    penDown(step, value);
}

} // namespace Mvn
