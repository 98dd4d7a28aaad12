// A module's parameters: the table, the way of a value to the voices, and the product's laws for reading one.

#include "engine/modules/core/MvnPlugin.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/description/PluginDescription.h"
#include "engine/base/midi/NoteNames.h"
#include "engine/modules/core/LayerBase.h"
#include "engine/project/MvnProject.h"

namespace Mvn {

void MvnPlugin::addParameters(std::initializer_list<ParameterInfo> rows) {
    parameterTable.insert(parameterTable.end(), rows);
}

const ParameterInfo& MvnPlugin::getParameterInfo(int index) const {
    static const ParameterInfo kAbsent;
    // The cast turns a negative index into a huge one, so the single comparison rejects both ends:
    // -1 becomes the largest `std::size_t`. Callers keep a reference, which is why the absent row
    // is a static and not a temporary.
    return static_cast<std::size_t>(index) < parameterTable.size() ? parameterTable[index] : kAbsent;
}

std::string MvnPlugin::getParameterName(int index) const {
    return getParameterInfo(index).name;
}

float MvnPlugin::getParameterDefaultValue(int index) const {
    return getParameterInfo(index).defaultValue;
}

std::string MvnPlugin::getParameterDisplay(int index, float value) const {
    const ParameterText& text = getParameterInfo(index).text;
    // A text from the table can count on 0..1, while the base class gets the value unclamped.
    return text ? text(Fendrel::Dsp::clampUnit(value)) : InternalSynth::getParameterDisplay(index, value);
}

bool MvnPlugin::isParameterBipolar(int index) const {
    return getParameterInfo(index).bipolar.get();
}

int MvnPlugin::getParameterType(int index) const {
    return getParameterInfo(index).steps.get();
}

int MvnPlugin::getParameterNumSteps(int index) const {
    constexpr int kContinuous = 0;
    constexpr int kSwitch = 1;
    // The type is not itself the number of steps: type 0 answers 0, type 1 answers 2 for its two
    // positions, and a type of 5 answers 1.
    switch (getParameterType(index)) {
    case kContinuous:
        return 0;
    case kSwitch:
        return 2;
    default:
        return 1;
    }
}

ParameterRange MvnPlugin::getParameterRange(int index) const {
    return getParameterInfo(index).range.get();
}

float MvnPlugin::normalizeValue(int index, float plain) const {
    const auto& normalize = getParameterInfo(index).normalize;
    return normalize ? normalize(plain) : InternalSynth::normalizeValue(index, plain);
}

void MvnPlugin::resizeParameters(int count) {
    // Held across the whole change, so that the audio thread never meets a resized list beside old
    // voice values or an old pool.
    const auto edit = lockForEdit();
    InternalSynth::resizeParameters(count);
    copyParametersToVoiceValues();

    // A stored list that is merely too long changes nothing for the voices, and must not cut them off.
    if (numParametersOfVoices != getNumParameters() && readVoiceManager().get())
        recreateVoiceManager();
}

void MvnPlugin::copyParametersToVoiceValues() {
    for (int index = 0; hasVoiceValue(index); ++index)
        setVoiceParameterValue(index, getParameter(index));
}

void MvnPlugin::setParameter(int index, float value) {
    InternalSynth::setParameter(index, value);
    // Written here as well, so that `getModulatedParameter` can answer with the new value before
    // the next control tick.
    setVoiceParameterValue(index, value);
    // A module of the instrument itself has no layer to mark.
    if (ownerLayer)
        ownerLayer->markParametersDirty();
}

void MvnPlugin::filterParameterValue(int index, float& value) {
    if (index != kBypass)
        return;
    // The parameter is inverted and snaps to its ends: 0.5 is stored as 0 and bypasses, 0.6 is
    // stored as 1 and runs.
    const bool bypass = value <= 0.5f;
    value = bypass ? 0.0f : 1.0f;
    // Compares with the request and not with `isBypassed`. While an effect still fades out,
    // `isBypassed` is false, so a request to run again would look like no change and the fade
    // would go on to the end.
    if (bypass != isBypassRequested())
        setBypassed(bypass);
}

void MvnPlugin::onParameterChanged(int index, float value) {
    // Compared as a switch, so a new value on the same side of it does not tell the voices again.
    if (index == kTempoSync && isOn(value) != tempoSyncOfVoices) {
        tempoSyncOfVoices = isOn(value);
        tempoOfVoices = getTempo();
        forEachActiveVoice([this](MvnVoice& voice) { voice.setTempoSync(tempoSyncOfVoices); });
        tempoSyncChanged();
    }

    bool anyVoiceIsActive = false;
    forEachActiveVoice([&](MvnVoice& voice) {
        anyVoiceIsActive = true;
        if (!voice.isModulated(index)) // Otherwise its modulation pass fetches the value.
            voice.setBaseValue(index, value);
    });
    // While a voice is active, this would put the plain value in place of the modulated one that
    // `getModulatedParameter` reports.
    if (!anyVoiceIsActive)
        setVoiceParameterValue(index, value);
}

void MvnPlugin::setVoiceParameterValue(int index, float value) {
    // An index without a stored parameter is ignored. This check is also what keeps the write
    // inside the array.
    if (hasVoiceValue(index))
        voiceParameterValues[index] = value;
}

float MvnPlugin::getModulatedParameter(int index) const {
    // Answered from the live state, so an effect that is fading out still reads 1 until it is
    // really bypassed.
    if (index == kBypass)
        return isBypassed() ? 0.0f : 1.0f;
    return hasVoiceValue(index) ? voiceParameterValues[index].get() : 0.0f;
}

Fendrel::ModulationTarget* MvnPlugin::getBypassModulationProcessor(int index) {
    return index == kBypass ? bypassModulationProcessor.get() : nullptr;
}

const TempoSyncDivisionsManager& MvnPlugin::getTempoDivisionsManager() const {
    return ownTempoDivisions ? *ownTempoDivisions : getProject().getTempoDivisions().getDefaultTable();
}

TempoSyncDivisionsManager*
MvnPlugin::makeOwnTempoDivisions(bool create, const std::function<void(TempoSyncDivisionsManager&)>& customise) {
    // The copy is made once: on a later call `customise` does not run, even with `create`.
    if (create && !ownTempoDivisions) {
        // `getTempoDivisionsManager` changes its answer here, so the audio thread stays out until
        // the copy is complete and customised.
        const auto edit = lockForEdit();
        // The member is still null while the argument is evaluated, so this copies the product's
        // table.
        ownTempoDivisions = std::make_unique<TempoSyncDivisionsManager>(getTempoDivisionsManager());
        if (customise)
            customise(*ownTempoDivisions);
    }
    return ownTempoDivisions.get();
}

int MvnPlugin::getNumTempoDivisions() const {
    return static_cast<int>(getTempoDivisionsManager().getDivisions().size());
}

float MvnPlugin::tempoSyncedTime(float value) const {
    // A time shrinks as the tempo rises, hence the inverse; the rate below takes the tempo itself.
    return getTempoDivisionsManager().getDivisionTime(getProject().getTempoDivisions(), getTempoInverse(), value);
}

float MvnPlugin::tempoSyncedRate(float value) const {
    return getTempoDivisionsManager().getDivisionRate(getProject().getTempoDivisions(), getTempo(), value);
}

float MvnPlugin::tempoSyncedDivision(float value) const {
    // A length in beats is the same at every tempo, so none is passed.
    return getTempoDivisionsManager().getDivisionLength(getProject().getTempoDivisions(), value);
}

std::string MvnPlugin::tempoSyncedText(float value) const {
    return getTempoDivisionsManager().getDivisionName(getProject().getTempoDivisions(), value);
}

float MvnPlugin::tempoSyncedValueOfText(const std::string& text) const {
    return getTempoDivisionsManager().getValueForName(getProject().getTempoDivisions(), text);
}

PanGains MvnPlugin::computePanGains(float pan) const {
    // The centre compensation is a project option, so modules that pan through here agree with
    // each other. The linear law has an option of its own.
    return Fendrel::Dsp::sinePanGains(pan, getProject().getOptions().panCenterGainCompensation);
}

PanGains MvnPlugin::computeLinearPanGains(float pan) const {
    return Fendrel::Dsp::linearPanGains(pan, getProject().getOptions().linearPanCenterGainCompensation);
}

std::string MvnPlugin::noteNumberText(int note) const {
    const Fendrel::PluginDescription* description = getProject().getPluginDescription();
    // Without a description the note names are not shifted.
    return Fendrel::noteName(note, description ? description->getMidiNoteDisplayOffset() : 0);
}

} // namespace Mvn
