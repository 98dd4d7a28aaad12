// How views show the free-draw curve, and how they and scripts edit it. GUI thread.

#include "engine/modulators/free-draw/MvnFreedrawCurve.h"

#include "dsp/maths/Clamp.h"
#include "engine/script/Class.h"

#include <cmath>

namespace Mvn {
namespace {

using Fendrel::Dsp::clampUnit;

enum : int { kPwmDeformer, kSyncDeformer, kClipDeformer, kNumDeformers };

/// The step nearest to a fraction of the curve's width. A stroke may leave the curve, though not without end.
int stepAt(float x) {
    // The limit lets a stroke run up to 64 curve widths past either side.
    constexpr int kFarthest = 64 * DrawnCurve::kNumSteps;
    // Adding a half turns the truncation into rounding: a position of 2.6 steps becomes 3.1 and
    // gives step 3.
    return Fendrel::Dsp::truncateTo(x * DrawnCurve::kLastStep + 0.5f, -kFarthest, kFarthest);
}

} // namespace

// Holds no samples of its own. Each read asks the module, so a view sees edits without a new
// provider, and the module has to outlive this object.
class MvnFreedrawCurve::Display final : public Fendrel::SampleProvider {
public:
    Display(const MvnFreedrawCurve& source, int count, int periods)
        : freedraw(source), numPoints(count), numPeriods(periods) {}

    std::uint64_t getNumSamples() const override { return static_cast<std::uint64_t>(numPoints); }
    Fendrel::ValueRange getValueRange() const override { return Fendrel::ValueRange::Positive; }

    float getSample(std::uint64_t index) const override {
        // The check also keeps a count of 0 from reaching the division in `shownValue`.
        return index < getNumSamples() ? freedraw.shownValue(static_cast<int>(index), numPoints, numPeriods) : 0.0f;
    }

private:
    const MvnFreedrawCurve& freedraw;
    const int numPoints;
    const int numPeriods;
};

std::unique_ptr<Fendrel::SampleProvider> MvnFreedrawCurve::createCurve(int numPoints, int periods) const {
    return std::make_unique<Display>(*this, numPoints, periods);
}

float MvnFreedrawCurve::shownValue(int point, int numPoints, int periods) const {
    // Computed in double, so the product can't overflow an int and the division keeps its
    // fraction. Point 50 of 200 over 2 periods lies half a curve after "Phase". With several
    // periods the position runs past the last step.
    return curve.valueAt(static_cast<double>(point) * periods * DrawnCurve::kNumSteps / numPoints + shownPhaseSteps());
}

int MvnFreedrawCurve::numDeformers() const {
    return kNumDeformers;
}

std::string MvnFreedrawCurve::getDeformerName(int index) const {
    return index == kSyncDeformer ? "Sync" : index == kClipDeformer ? "Clip" : "Pwm";
}

void MvnFreedrawCurve::setCurrentDeformer(int index) {
    // An index past the last kind leaves the choice as it was. A gesture in progress keeps its
    // deformer, as the index is read when the next one is created.
    if (index < kNumDeformers)
        deformerIndex = index;
}

// Replaces an existing deformer, whose origin and parameters are lost.
bool MvnFreedrawCurve::createDeformer() {
    if (deformerIndex == kSyncDeformer)
        deformer = std::make_unique<Fendrel::SyncDeformer>();
    else if (deformerIndex == kClipDeformer)
        deformer = std::make_unique<Fendrel::ClipDeformer>();
    else
        deformer = std::make_unique<Fendrel::PwmDeformer>();
    return true;
}

// A gesture runs from here through `deformMove` to `deformEnd`. It gets a new deformer, so nothing
// carries over from the gesture before.
bool MvnFreedrawCurve::deformStart(float x, float y) {
    createDeformer();
    deforming = true;
    deformer->setOrigin(clampUnit(x), clampUnit(y));
    return true;
}

bool MvnFreedrawCurve::deformMove(float x, float y) {
    if (!deformer)
        return false;
    deformer->setParameters(clampUnit(x), clampUnit(y));
    return true;
}

bool MvnFreedrawCurve::deformEnd(float, float) {
    if (!deformer)
        return false;
    // Applying needs the deformer, so it comes before the deletion. The end position is ignored:
    // what counts is the last move.
    applyDeformer();
    deforming = false;
    deleteDeformer();
    return true;
}

float MvnFreedrawCurve::getDeformedSample(float x, const std::function<float(float)>& sampler) {
    return deformer ? deformer->deform(x, sampler) : 0.0f;
}

void MvnFreedrawCurve::applyDeformer() {
    if (!deformer)
        return;

    constexpr int kNumSteps = DrawnCurve::kNumSteps;
    const Fendrel::Deformer::Curve shown = [this](float x) {
        return shownValue(Fendrel::Dsp::truncateTo(x * kNumSteps, 0, kNumSteps), DrawnCurve::kLastStep, 1);
    };
    // The gesture was made on a picture that begins at "Phase".
    const auto firstShown = static_cast<int>(std::lround(shownPhaseSteps()));
    // The results go to an array of their own, because `shown` reads the curve throughout the
    // loop. Writing in place would feed deformed steps into later ones.
    DrawnCurve::Steps deformed;
    // Puts each result back on the step it was shown for. If the picture begins at step 3, point 0
    // goes to step 3 and the last point wraps round to step 2, so each step is written exactly
    // once.
    for (int i = 0; i < kNumSteps; ++i)
        deformed[(firstShown + i) % kNumSteps] = clampUnit(deformer->deform(static_cast<float>(i) / kNumSteps, shown));
    // The counter goes up after the new steps are in the curve.
    curve.setSteps(deformed);
    incrementChangeCounter();
}

void MvnFreedrawCurve::bindScriptApi(mvnbind::Context& context) {
    using Self = MvnFreedrawCurve;
    // A stroke counts as one change: "drawStart" and "drawMove" edit the curve, and "drawEnd",
    // which ignores its position, raises the counter. Reading "playhead" gives the module's
    // playhead output, while writing it moves the first voice.
    mvnbind::Class<Self>(context)
        .base<MvnModulator>()
        .method("clear", [](Self& self) { self.curve.clear(); })
        .method("smooth", [](Self& self) { self.curve.smooth(); })
        .method("normalize", [](Self& self) { self.curve.normalize(); })
        .method("fractalize", [](Self& self, float amount) { self.curve.fractalize(amount); })
        .method("randomize", [](Self& self) { self.curve.randomize(); })
        .method("surpriseMe", [](Self& self) { self.curve.surpriseMe(); })
        .method("getStepValue", [](Self& self, int index) { return self.curve.getStep(index); })
        .method("setStepValue", [](Self& self, int index, float value) { self.curve.setStep(index, value); })
        .method("drawStart", [](Self& self, float x, float y) { self.curve.penDown(stepAt(x), y); })
        .method("drawMove", [](Self& self, float x, float y) { self.curve.strokeTo(stepAt(x), y); })
        .method("drawEnd", [](Self& self, float /*x*/, float /*y*/) { self.incrementChangeCounter(); })
        .property(
            "playhead", [](Self& self) { return self.getModulatorOutput(kPlayheadOutput); }, &Self::setPlayhead);
}

} // namespace Mvn
