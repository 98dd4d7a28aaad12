// The step animator's parameters, and the voice that brings them to the stepper.

#include "engine/midi-players/step-animator/MidiStepAnimator.h"

#include "engine/midi-players/NoteParameters.h"
#include "engine/midi-players/ResendAwareVoice.h"

namespace Mvn::StepAnimator {
namespace {

using namespace Fendrel::Dsp;

/// Whole numbers spread evenly over a parameter. As a function it gives the parameter's text.
struct Scale {
    // Both ends belong to the scale.
    int lowest = 0;
    int highest = 0;

    // -48 to 48 makes 97 choices, so 0 gives -48, 0.5 gives 0 and 1 gives 48.
    constexpr int at(float value) const { return lowest + choiceIndex(value, highest - lowest + 1); }
    // The way back from a number to a parameter value: 12 on the scale of note shifts is 60/96 =
    // 0.625. It divides by the width, so the scale needs two numbers or more.
    constexpr float valueOf(int number) const {
        return static_cast<float>(number - lowest) / static_cast<float>(highest - lowest);
    }
    std::string operator()(float value) const { return std::to_string(at(value)); }
};

// The default of 0.25 comes out as a tempo of 90.
constexpr Scale kTempos{20, 299};
constexpr Scale kNoteShifts{-48, 48};
constexpr Scale kShiftLimits{0, 88};
constexpr Scale kBeatCounts{1, 64};
constexpr Scale kRatioPercents{0, 200};
constexpr Scale kOctaveRanges{-3, 3};
// The last enumerator is the upper end of each of these three scales. One added behind it needs a
// change here and a further text in describeParameters, in the same place of the order.
constexpr Scale kLatchModes{0, static_cast<int>(LatchMode::Pedals)};
constexpr Scale kPlayOrders{0, static_cast<int>(PlayOrder::Last)};
constexpr Scale kLimitOptions{0, static_cast<int>(LimitOption::FloatBipolar)};

constexpr int kOctave = 12;
constexpr int kLargestStepScale = 1 << 20;

/// Unlike other modules' switches, these are on at 0.5.
bool isSwitchedOn(float value) {
    return value >= 0.5f;
}

ParameterInfo makeSwitch(const char* name, float defaultValue = 0.0f) {
    // The text asks isSwitchedOn just as the voice does, so what is shown agrees with what is
    // played.
    return {.name = name, .defaultValue = defaultValue, .text = [](float at) { return switchText(isSwitchedOn(at)); }};
}

} // namespace

// Passes MIDI events and time on to the stepper, and sorts each parameter change into one of three
// kinds: switches and amounts, which are stored straight into a field found by table, and the
// rest, which apply converts or hands to a setter.
class MidiStepAnimator::Voice final : public VoiceOf<MidiStepAnimator, ResendAwareVoice> {
public:
    using VoiceOf::VoiceOf;

    bool filterEvent(VstMidiEvent& event) override { return stepper.handleMidiEvent(event); }

    bool process(float**, float**, int, int count) override {
        // The animator's own tempo counts only while it is not synced. Being read afresh for each
        // block, it needs no case in apply.
        const auto ownTempo = static_cast<float>(kTempos.at(getVoiceParameter(kTempo)));
        stepper.advance(count, getSampleRate(), getModule().isTempoSynced() ? getModule().getTempo() : ownTempo);
        return true;
    }

    void reservedVoiceHook20() override {
        handleParameterChange(kNumPlaybackSteps, getVoiceParameter(kNumPlaybackSteps));
    }
    /// A loaded range is taken here, where it can be told from one that is played.
    void resetVoice() override { resend(kOctaveShiftRange); }

    // A parameter in neither table and without a case in apply has no effect here. Beats Per
    // Measure and Beat Division are such: getTicksPerMeasure reads them when they are needed.
    void handleParameterChange(int index, float value) override {
        if (bool* flag = findSwitch(index))
            *flag = isSwitchedOn(value);
        else if (float* amount = findAmount(index))
            *amount = value;
        else
            apply(index, value);
    }

private:
    // The fields belong to the stepper and its parts, which read them directly. A new switch needs
    // no more than a line here, as long as nothing else has to happen when it changes.
    bool* findSwitch(int index) {
        const std::pair<int, bool*> switches[] = {
            {kGlissando, &arpeggiator.glissando},
            {kFreeze, &stepper.freeze},
            {kRandom, &stepper.random},
            {kReverse, &stepper.reverse},
            {kVariation, &stepper.variation},
            {kStutter, &shaping.stutter},
            {kUserVelocity, &shaping.userVelocity},
            {kModVelocity, &shaping.velocity.on},
            {kModLength, &shaping.length.on},
            {kModDuration, &shaping.duration.on},
            {kModStutterRate, &shaping.stutterRate.on},
            {kModQmod, &shaping.firstQmod.on},
            {kUseTranspose, &shaping.useTranspose},
        };
        return findIn(switches, index);
    }

    // These are taken over as they come, without scaling. A parameter that has to be converted
    // belongs in apply.
    float* findAmount(int index) {
        const std::pair<int, float*> amounts[] = {
            {kVelocityToVolume, &shaping.velocityToVolume},
            {kRandomVelocityRange, &shaping.randomVelocityRange},
            {kSwing, &shaping.swing},
            {kTargetVelocity, &shaping.velocity.target},
            {kTargetLength, &shaping.length.target},
            {kTargetDuration, &shaping.duration.target},
            {kTargetStutterRate, &shaping.stutterRate.target},
            {kTargetQmod, &shaping.firstQmod.target},
        };
        return findIn(amounts, index);
    }

    // Null for an index that is not in the table, which is how handleParameterChange knows to try
    // the next kind. The table's size is deduced, so one search serves both tables.
    template <typename Field, std::size_t Count>
    static Field* findIn(const std::pair<int, Field*> (&fields)[Count], int index) {
        for (const auto& [parameter, field] : fields) {
            if (parameter == index)
                return field;
        }
        return nullptr;
    }

    void apply(int index, float value) {
        switch (index) {
        case kOnOff:
            stepper.setOn(isSwitchedOn(value));
            break;
        case kLowKey:
            arpeggiator.lowKey = toMidiByte(value);
            break;
        case kHighKey:
            arpeggiator.highKey = toMidiByte(value);
            break;
        case kLatchMode:
            // The latch mode, the two latch keys and the latch go through setters, unlike the
            // plain fields around them; keep to the setters when changing this.
            arpeggiator.setLatchMode(static_cast<LatchMode>(kLatchModes.at(value)));
            break;
        case kPlayOrder:
            arpeggiator.playOrder = static_cast<PlayOrder>(kPlayOrders.at(value));
            break;
        case kNoteShift:
            arpeggiator.shift.semitonesPerCycle = kNoteShifts.at(value);
            break;
        case kShiftLimit:
            arpeggiator.shift.limitSemitones = kShiftLimits.at(value);
            break;
        case kLimitOption:
            arpeggiator.shift.limitOption = static_cast<LimitOption>(kLimitOptions.at(value));
            break;
        case kLatch1:
            arpeggiator.setLatch1(toMidiByte(value));
            break;
        case kLatch2:
            arpeggiator.setLatch2(toMidiByte(value));
            break;
        case kLatch:
            stepper.setLatch(isSwitchedOn(value));
            break;
        case kTempoRatio:
            // 0 to 1 becomes a factor of 0 to 2. The default of 0.5 leaves the tempo as it is and
            // shows as 100.
            stepper.tempoRatio = 2.0f * value;
            break;
        case kNumPlaybackSteps:
            // This may be more than the steps there are. playbackStepsAt applies that limit for
            // the parameter's text and for quantize.
            stepper.wantedSteps = getModule().wantedStepsAt(value);
            break;
        // A range that is played back to 0 does set both the shift and its limit to 0. During a
        // resend, 0 is passed over.
        case kOctaveShiftRange:
            // A range that was never touched must not wipe out a shift that was set by hand.
            if (const int octaves = kOctaveRanges.at(value); octaves != 0 || !isResending())
                getModule().applyOctaveShiftRange(octaves);
            break;
        }
    }

    // Members are initialised in the order of declaration, and the two references below are taken
    // from this one, so it has to stay first.
    Stepper& stepper = getModule().stepper;
    ArpNoteListManager& arpeggiator = stepper.arpeggiator;
    StepShaping& shaping = stepper.getShaping();
};

// The entries carry no index of their own, so they have to follow the order of the enum, one for
// each, including the unused one. Leaving one out would give those after it the wrong name,
// default and text.
void MidiStepAnimator::describeParameters() {
    addParameters<kOnOff, kParameterCount>({
        makeSwitch("OnOff", 1.0f),
        {.name = "Tempo", .defaultValue = 0.25f, .text = kTempos},
        {.name = "Low Key", .text = midiByteText},
        {.name = "High Key", .defaultValue = 1.0f, .text = midiByteText},
        {.name = "Latch Mode", .text = choiceText({"Keys", "Overplay", "Arpeg", "Add", "Automatic", "Pedals"})},
        {.name = "Play Order",
         .text =
             choiceText({"Played", "Up", "Down", "Up/Down", "Up/Down Repeat", "Random", "Shuffle", "Walk", "Last"})},
        {.name = "Note Shift", .defaultValue = 0.5f, .text = kNoteShifts},
        {.name = "Shift Limit", .defaultValue = 0.2727f, .text = kShiftLimits},
        {.name = "Limit Option",
         .defaultValue = 0.4285f,
         .text =
             choiceText({"Stop", "Reset", "Unipolar", "Bipolar", "Float Reset", "Float Unipolar", "Float Bipolar"})},
        makeSwitch("Glissando"),
        {.name = "Latch1", .text = midiByteText},
        {.name = "Latch2", .text = midiByteText},
        makeSwitch("Latch"),
        makeSwitch("Freeze"),
        makeSwitch("Random"),
        makeSwitch("Reverse Direction"),
        makeSwitch("Variation"),
        makeSwitch("Stutter"),
        {.name = "Unused"},
        {.name = "Beats Per Measure", .defaultValue = 0.04f, .text = kBeatCounts},
        {.name = "Beat Division",
         .defaultValue = 0.3333f,
         .text = [](float value) { return choiceEntry(kBeatDivisions, value).name; }},
        {.name = "Tempo Ratio", .defaultValue = 0.5f, .text = kRatioPercents},
        makeSwitch("User Velocity"),
        {.name = "Velocity To Volume", .defaultValue = 1.0f},
        {.name = "Random Velocity Range"},
        {.name = "Num Playback Steps",
         .defaultValue = 0.0258f,
         .text = [this](float value) { return std::to_string(playbackStepsAt(value)); }},
        {.name = "Swing Percent"},
        {.name = "Octave Shift Range", .defaultValue = 0.5f, .text = kOctaveRanges},
        makeSwitch("Mod Velocity"),
        makeSwitch("Mod Length"),
        makeSwitch("Mod Duration"),
        makeSwitch("Mod Stutter Rate"),
        makeSwitch("Mod Qmod"),
        {.name = "Target Velocity", .defaultValue = 1.0f},
        {.name = "Target Length", .defaultValue = 1.0f},
        {.name = "Target Duration", .defaultValue = 1.0f},
        {.name = "Target Stutter Rate", .defaultValue = 1.0f},
        {.name = "Target Qmod", .defaultValue = 1.0f},
        makeSwitch("Use Transpose", 1.0f),
    });
}

void MidiStepAnimator::filterParameterValue(int index, float& value) {
    MvnMidiPlayer::filterParameterValue(index, value);
    // Stores a key limit as the exact value of a MIDI key, so a position between two keys does not
    // linger in the parameter or in a saved state.
    if (index == kLowKey || index == kHighKey)
        value = fromMidiByte(toMidiByte(value));
}

int MidiStepAnimator::getStepScale() const {
    // The setting is a 64-bit number that comes from outside. Limiting it to 1 to 1048576 lets it
    // fit an int and gives wantedStepsAt a scale with at least one choice.
    return truncateTo(static_cast<double>(options.numSteps), 1, kLargestStepScale);
}

// Counts from 1: with a step scale of 32, value 0 means one step and value 1 means 32, however
// many steps the list has.
int MidiStepAnimator::wantedStepsAt(float value) const {
    return Scale{1, getStepScale()}.at(value);
}

int MidiStepAnimator::getTicksPerMeasure() const {
    // 4 beats of 24 ticks make 96. Both factors are read with their modulation, so a measure can
    // change its length between two calls of quantize.
    return kBeatCounts.at(getModulatedParameter(kBeatsPerMeasure)) *
           choiceEntry(kBeatDivisions, getModulatedParameter(kBeatDivision)).ticks;
}

/// By way of the parameters, so that the result shows and is saved.
void MidiStepAnimator::applyOctaveShiftRange(int octaves) {
    // The sign of the range gives the direction, always one octave per cycle, and its size gives
    // the limit. A range of -2 shifts by -12, stored as 36/96 = 0.375, up to a limit of 24, stored
    // as 24/88.
    setParameter(kNoteShift, kNoteShifts.valueOf(clampTo(octaves, -1, 1) * kOctave));
    setParameter(kShiftLimit, kShiftLimits.valueOf(std::abs(octaves) * kOctave));
    setParameter(kLimitOption, kLimitOptions.valueOf(static_cast<int>(LimitOption::Reset)));
}

std::unique_ptr<Fendrel::IVoiceManager> MidiStepAnimator::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn::StepAnimator
