// The free-draw curve's parameters, recording and state.

#include "engine/modulators/free-draw/MvnFreedrawCurve.h"

#include "dsp/maths/Shapers.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/modulators/free-draw/FreeDrawVoice.h"

namespace Mvn {
namespace {

// Both limits are above 0 because periodSeconds() divides by the frequencies; the lowest one gives
// a period of 1e6 seconds.
constexpr float kLowestHz = 1e-6f;
constexpr float kHighestHz = 1e6f;
constexpr float kRecordArmed = 1.0f;
constexpr const char* kOutputNames[] = {"Freedraw", "Playhead"};

} // namespace

void MvnFreedrawCurve::Options::describe(SettingsTable& table) {
    table.add("minFreq", minHz, kLowestHz, kHighestHz);
    table.add("maxFreq", maxHz, kLowestHz, kHighestHz);
    // The jump modes have no limits here; FreeDrawVoice::jumped() treats an unknown number as no
    // jump.
    table.add("startJumpMode", startJumpMode);
    table.add("releaseJumpMode", releaseJumpMode);
    table.add("bypassJumpMode", bypassJumpMode);
    table.add("triggerAtStartup", triggerAtStartup);
}

MvnFreedrawCurve::MvnFreedrawCurve(const ModuleContext& context)
    : CurveModulator(context), options(addSettings<Options>()) {
    const auto timeText = [this](float value) {
        return isTempoSynced() ? tempoSyncedText(value) : Fendrel::formatDuration(periodSeconds(value));
    };
    // Entries belong to the parameter indices by their order, so "Unused" has to keep its place
    // for "Slave Mode" to keep its index.
    addParameters<kTime, kParameterCount>({
        {.name = "Time", .defaultValue = 0.5f, .text = timeText},
        {.name = "Retrigger"},
        {.name = "Record"},
        {.name = "Input"},
        {.name = "Loop", .text = choiceText({"OFF", "Playthrough", "Forward", "PingPong"})},
        {.name = "Phase"},
        {.name = "Speed x", .defaultValue = 0.5f, .text = rateMultiplierText},
        {.name = "Unused", .defaultValue = 0.5f},
        {.name = "Slave Mode"},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> MvnFreedrawCurve::createVoiceManager() {
    return makeVoices<FreeDrawVoice>(*this);
}

std::string MvnFreedrawCurve::getDefaultOutputName(int output) const {
    return output >= 0 && output < kNumCurveOutputs ? kOutputNames[output] : "";
}

float MvnFreedrawCurve::periodSeconds(float time) const {
    if (isTempoSynced())
        return tempoSyncedTime(time);
    // Blends periods, not frequencies, and squares the time for finer control of short ones. With
    // 10 Hz and 0.1 Hz as limits, 0.5 gives 0.1 + 0.25 * 9.9 = 2.575 seconds.
    return Fendrel::Dsp::blend(1.0f / options.maxHz, 1.0f / options.minHz, time * time);
}

void MvnFreedrawCurve::setPlayhead(float fraction) {
    // Held until the jump is requested, as the voice is used through it. The cast holds because
    // createVoiceManager() makes only voices of this type.
    const auto voices = readVoiceManager();
    if (ModulatorVoice* voice = voices ? getFirstVoice() : nullptr)
        static_cast<FreeDrawVoice*>(voice)->requestJump(fraction);
}

void MvnFreedrawCurve::setParameter(int index, float value) {
    // The base class stores the value first, so the check of "Record" below sees the current one.
    CurveModulator::setParameter(index, value);
    if (index == kRecord)
        recordingBegins = value == kRecordArmed;
    // The "Input" of a state that was saved during a recording must not go into the curve that was saved with it.
    else if (index == kInput && getParameter(kRecord) == kRecordArmed && !isRestoringState())
        record(value);
}

void MvnFreedrawCurve::record(float value) {
    const Fendrel::Instant now = Fendrel::steadyNow();
    // The clock starts with the first input, so the wait between arming and playing is not
    // recorded.
    if (recordingBegins) {
        recordingBegins = false;
        curve.penDown(0, value);
        penTime = now;
        return;
    }

    const float passSeconds =
        timeMultiplier(getParameter(kSpeedMultiplier)) * periodSeconds(getLimitedParameter(kTime));
    // For a pass of 2 seconds a step takes about 3.91 ms. An input 10 ms after the last one passes
    // 2 steps, and the remaining 2.17 ms are carried over.
    const std::chrono::duration<double> stepTime(passSeconds / DrawnCurve::kLastStep);
    // 512 steps are enough to leave the curve from any pen step, so a long pause ends the
    // recording without overflowing the sum below.
    const int stepsPassed = Fendrel::Dsp::truncateTo((now - penTime.get()) / stepTime, 0, DrawnCurve::kNumSteps);
    // What is left of a step counts towards the next input.
    penTime = penTime.get() + std::chrono::duration_cast<Fendrel::Instant::duration>(stepTime * stepsPassed);

    const int step = curve.getPenStep() + stepsPassed;
    // Landing exactly on the last step does not end the recording; the next input that passes a
    // step does. This call only switches "Record" off and does not come back into record().
    if (step > DrawnCurve::kLastStep)
        setParameter(kRecord, 0.0f);
    curve.recordTo(std::min(step, DrawnCurve::kLastStep), value);
    incrementChangeCounter();
}

void MvnFreedrawCurve::getProgramState(mvnjson::value& out, bool fromFullState) {
    CurveModulator::getProgramState(out, fromFullState);
    const DrawnCurve::Steps steps = curve.getSteps();
    out["steps"] = mvnjson::array(steps.begin(), steps.end());
}

bool MvnFreedrawCurve::setProgramState(const mvnjson::value& state, bool fromFullState) {
    if (!state.isObject())
        return false;

    // Has to stand before the base class restores the parameters, or a restored "Input" could be
    // recorded into the new curve.
    const RestoreScope restoring(*this);
    const mvnjson::value& steps = state.get("steps");
    for (int i = 0; i < DrawnCurve::kNumSteps; ++i)
        curve.setStep(i, steps.at(static_cast<std::size_t>(i)).asFloat());

    const bool accepted = CurveModulator::setProgramState(state, fromFullState);
    incrementChangeCounter();
    // A state saved during a recording brings "Record" switched on; this disarms it, even when the
    // base class refuses the state.
    setParameter(kRecord, 0.0f);
    return accepted;
}

} // namespace Mvn
