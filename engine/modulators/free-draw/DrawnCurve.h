#pragma once

// The steps of a drawn curve, whose end joins its beginning, and the ways to edit them. Any thread may read and write
// at any time; a reader may then see an edit half done.

#include "engine/base/threads/Relaxed.h"

#include <array>

namespace Mvn {

/// Steps are meant to lie in 0..1, but may be any finite number.
class DrawnCurve {
public:
    static constexpr int kNumSteps = 512;
    static constexpr int kLastStep = kNumSteps - 1;

    using Steps = std::array<float, kNumSteps>;

    /// Brings a position into 0..`kNumSteps`, both included. One that is not finite becomes 0.
    static double wrap(double position);

    /// An index outside the curve reads 0 and writes nothing.
    float getStep(int index) const { return hasStep(index) ? steps[index].get() : 0.0f; }
    void setStep(int index, float value);
    Steps getSteps() const;
    void setSteps(const Steps& values);
    /// Interpolates at any position, counted in steps.
    float valueAt(double position) const;

    void clear() { setSteps({}); }
    void smooth();
    /// Stretches the curve over 0..1.
    void normalize();
    /// Adds the curve at twice its speed, and normalises.
    void fractalize(float amount);
    void randomize();
    /// A sine of a few cycles, after a few edits by chance.
    void surpriseMe();

    // The pen, for strokes and for recordings. Each line starts where the last one ended.

    int getPenStep() const { return penStep; }
    void penDown(int step, float value);
    /// Draws, within 0..1, the steps after the pen's. A line that leaves the curve piles up at that end.
    void strokeTo(int step, float value);
    /// Draws from the pen's step on, and without limits. `step` is that one or a later one.
    void recordTo(int step, float value);

private:
    static bool hasStep(int index) { return index >= 0 && index < kNumSteps; }
    void applyToItself();

    std::array<Fendrel::Relaxed<float>, kNumSteps> steps{};
    Fendrel::Relaxed<int> penStep = 0;
    Fendrel::Relaxed<float> penValue = 0.0f;
};

} // namespace Mvn
