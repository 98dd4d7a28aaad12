#pragma once

// Plays a curve that the user has drawn or recorded: once, in a loop, back and forth, or wherever "Phase" points. The
// voices share the curve, and it may be edited while they play.

#include "engine/base/display/Deformers.h"
#include "engine/modulators/common/CurveModulator.h"
#include "engine/modulators/free-draw/DrawnCurve.h"
#include "platform/os/Clock.h"

namespace mvnbind {
class Context;
}

namespace Mvn {

class MvnFreedrawCurve final : public CurveModulator {
public:
    enum : int {
        kTime = kFirstModulatorParameter,
        kRetrigger,
        kRecord,
        kInput,
        kLoop,
        kPhase,
        kSpeedMultiplier,
        kUnused3,
        kSlaveMode,
        kParameterCount,
    };
    enum : int { kCurveOutput, kPlayheadOutput, kNumCurveOutputs };

    explicit MvnFreedrawCurve(const ModuleContext& context);

    /// A script class with members of its own, which `bindScriptApi` binds, and the base of those of derived types.
    using ScriptedClass = MvnFreedrawCurve;
    static void bindScriptApi(mvnbind::Context& context);

    int getNumModulationOutputs() const override { return kNumCurveOutputs; }
    std::string getDefaultOutputName(int output) const override;
    bool hasCustomOutputNames() const override { return true; }

    /// While "Record" is exactly 1, what is written to "Input" goes into the curve as time passes.
    void setParameter(int index, float value) override;

    /// A program is the curve and the settings. Only the module state has the parameters.
    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using CurveModulator::setProgramState;

    /// Moves the first voice to that fraction of the curve.
    void setPlayhead(float fraction);

    std::string getWaveformName(int /*index*/) const override { return getDisplayName(); }

    int numDeformers() const override;
    std::string getDeformerName(int index) const override;
    void setCurrentDeformer(int index) override;
    int getCurrentDeformer() const override { return deformerIndex; }
    bool createDeformer() override;
    void deleteDeformer() override { deformer.reset(); }
    void applyDeformer() override;
    bool deformStart(float x, float y) override;
    bool deformMove(float x, float y) override;
    bool deformEnd(float x, float y) override;
    bool isDeforming() const override { return deformer && deforming; }
    float getDeformedSample(float x, const std::function<float(float)>& sampler) override;

private:
    class FreeDrawVoice;
    class Display;

    struct Options {
        float minHz = 0.1f;
        float maxHz = 20.0f;
        // Where the output goes when playback starts and stops, and where the playhead goes on a bypass.
        std::int64_t startJumpMode = 0;
        std::int64_t releaseJumpMode = 0;
        std::int64_t bypassJumpMode = 0;
        /// Whether a new note starts playback. Otherwise it stops it.
        bool triggerAtStartup = true;

        void describe(SettingsTable& table);
    };

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const override;
    bool wantsParametersState() const override { return false; }
    bool hasCustomParameterState() const override { return true; }

    /// What a value of "Time" stands for, before "Speed x".
    float periodSeconds(float time) const;
    /// The curve as views show it: `point` of `numPoints`, which span `periods` passes from "Phase" on.
    float shownValue(int point, int numPoints, int periods) const;
    float shownPhaseSteps() const { return getLimitedParameter(kPhase) * DrawnCurve::kLastStep; }
    void record(float value);

    const Options& options;
    DrawnCurve curve;

    /// The next input is the first of a recording.
    Fendrel::Relaxed<bool> recordingBegins = false;
    /// When the recording reached the pen's step.
    Fendrel::Relaxed<Fendrel::Instant> penTime;

    std::unique_ptr<Fendrel::Deformer> deformer;
    int deformerIndex = 0;
    bool deforming = false;
};

} // namespace Mvn
