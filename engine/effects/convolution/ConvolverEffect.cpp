// The convolver's parameters and state, and when it loads which impulse.

#include "engine/effects/convolution/ConvolverEffect.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/events/LocalEvents.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/base/threads/UiThread.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/project/MvnProject.h"
#include "engine/project/file-systems/FileSystem.h"

#include <cmath>

namespace Mvn {
namespace {

using Fendrel::Dsp::clampUnit;

// Turns parameter changes and restored states into loaded impulses. A new choice of file arms the
// slot's changer, which loads once its delay is over; changes of shape are only marked until their
// gesture ends, and other reloads are queued for the GUI thread. All of them end in loadImpulse,
// which builds the impulse under the mutex, hands it to the voices and then replaces the slot's
// shared pointer. The atomic flags let setParameter see whether a slot is filled without taking
// that mutex. A state being restored bypasses the scheduling and loads by path.
constexpr std::string_view kImpulseFolder = "impulses/";
constexpr const char* kImpulseKeys[ConvolverEffect::kNumSlots] = {"impulse1", "impulse2"};
constexpr std::uint32_t kChangeDelayMs = 100;

// Depends on the order of the enum: the range from kCurve1 to kReleaseTime, less the reload button
// inside it, holds the nine parameters that getImpulseShape reads. A parameter added within the
// range would count as one of the shape.
bool shapesImpulse(int index) {
    return index >= ConvolverEffect::kCurve1 && index <= ConvolverEffect::kReleaseTime &&
           index != ConvolverEffect::kReloadImpulse;
}

} // namespace

// Runs while the owner is still being constructed, as a member of it, so it may use the owner's
// base classes but not what its constructor body sets up.
ConvolverEffect::ImpulseChanger::ImpulseChanger(ConvolverEffect& owner, int changedSlot)
    : ThrottledAction(owner.getLocalEvents().getMainTimer(), kChangeDelayMs), effect(owner), slot(changedSlot) {}

void ConvolverEffect::ImpulseChanger::execute() {
    // Format and path are read now, not when the change was armed. Several quick choices thus load
    // just the last one, and slot 1 loads nothing if the format has gone back to "Single"
    // meanwhile.
    if (effect.isInUse(slot))
        effect.loadImpulse(slot, effect.chosenPath(slot));
}

ConvolverEffect::ConvolverEffect(const ModuleContext& context)
    : MvnEffect(context), options(addSettings<ConvolverEffectSettings>()) {
    addTransportSettings();
    const auto stageText = [this](ImpulseStage stage) {
        return [this, stage](float value) { return Fendrel::formatDuration(value * options.maxSeconds[stage]); };
    };
    const auto stretchText = [this](float value) {
        return std::to_string(static_cast<int>(100.0f * options.stretchFactor(value))) + " %";
    };
    const auto impulseText = [this](float value) { return fileDisplayName(systemImpulseName(value)); };
    // One entry for each index from kFormat on, in the order of the enum. The three "Unused"
    // entries fill the gap that kCurve1 = kGain + 4 leaves; without them every later name and
    // default would land on the wrong parameter.
    addParameters<kFormat, kParameterCount>({
        {.name = "Format", .text = choiceText({"Single", "Dual"})},
        {.name = "Gain", .defaultValue = 0.5f, .text = [](float value) { return gainText(gainAt(value)); }},
        {.name = "Unused"},
        {.name = "Unused"},
        {.name = "Unused"},
        {.name = "Curve1"},
        {.name = "Curve2"},
        {.name = "Reload Impulse"},
        {.name = "Stretch", .defaultValue = 0.5f, .text = stretchText, .bipolar = true},
        {.name = "Hold Time", .text = stageText(kHoldStage)},
        {.name = "Attack Time", .text = stageText(kAttackStage)},
        {.name = "Decay Time", .text = stageText(kDecayStage)},
        {.name = "Sustain Time", .defaultValue = 1.0f, .text = stageText(kSustainStage)},
        {.name = "Sustain", .defaultValue = 1.0f},
        {.name = "Release Time", .defaultValue = 1.0f, .text = stageText(kReleaseStage)},
        {.name = "VoicesReset"},
        {.name = "Impulse1", .text = impulseText},
        {.name = "Impulse2", .text = impulseText},
    });
    reloadSystemImpulses();
}

// Equal steps of the position are equal steps in decibels: 0.75 gives 2^0.5, about 1.41 or +3 dB.
float ConvolverEffect::gainAt(float position) {
    return std::exp2(2.0f * position - 1.0f);
}

void ConvolverEffect::start() {
    MvnEffect::start();
    reloadImpulses();
}

void ConvolverEffect::setSampleRate(float sampleRate) {
    reloadImpulses();
    MvnEffect::setSampleRate(sampleRate);
}

void ConvolverEffect::resetVoices() {
    MvnEffect::resetVoices();
    reloadPending = false;
    // During a restore setProgramState loads the slots by the paths in the state, which the
    // parameters need not match.
    if (!isRestoringState()) {
        for (ImpulseChanger& changer : changers)
            changer.runNow();
    }
    incrementChangeCounter();
}

void ConvolverEffect::setParameter(int index, float value) {
    // Read before the base class overwrites it, since only a real switch from "Single" to "Dual"
    // is to load the second impulse.
    const float previous = getParameter(index);
    MvnEffect::setParameter(index, value);
    if (isRestoringState()) // A state names its impulses itself.
        return;

    if (index == kFormat) {
        if (isOn(value) && !isOn(previous))
            scheduleChange(1);
        else if (!isOn(value) && hasImpulse[1])
            getLocalEvents().runOnUiThread<&ConvolverEffect::dropUnusedImpulse>(*this, getLifetime());
    } else if (index == kReloadImpulse && value == 1.0f) {
        getLocalEvents().runOnUiThread<&ConvolverEffect::reloadImpulses>(*this, getLifetime());
    } else if (index == kImpulse1 || index == kImpulse2) {
        // Slot 1 is armed even in "Single" format; its changer then loads nothing, and the switch
        // to "Dual" arms it again.
        scheduleChange(index - kImpulse1);
    } else if (shapesImpulse(index) && hasImpulse[0]) {
        reloadPending = true;
    }
}

void ConvolverEffect::beginEdit(int index) {
    if (shapesImpulse(index))
        reloadPending = false;
}

void ConvolverEffect::endEdit(int index) {
    // The index is tested first, so that the end of another parameter's gesture does not use up
    // the mark. The exchange reads and clears it in one step, so one mark queues one reload.
    if (shapesImpulse(index) && reloadPending.exchange(false))
        getLocalEvents().runOnUiThread<&ConvolverEffect::reloadImpulses>(*this, getLifetime());
}

void ConvolverEffect::scheduleChange(int slot) {
    // The flag is the GUI thread's, and concerns the values that it writes itself while it loads a template.
    if (!Fendrel::isUiThread() || !getOwnerInstrument().ignoringSampleLoads)
        changers[slot].arm();
}

void ConvolverEffect::getProgramState(mvnjson::value& out, bool fromFullState) {
    // Held throughout, so that no load can replace an impulse between the parameters and the paths
    // that are saved with them.
    const std::lock_guard lock(impulseMutex);
    MvnEffect::getProgramState(out, fromFullState);
    for (int slot = 0; slot < kNumSlots; ++slot) {
        // A choice that still waits for its load is saved all the same.
        if (changers[slot].isPending() && isInUse(slot))
            out[kImpulseKeys[slot]] = chosenPath(slot);
        else
            out[kImpulseKeys[slot]] = impulses[slot] ? impulses[slot]->getPath() : std::string();
    }
}

bool ConvolverEffect::setProgramState(const mvnjson::value& state, bool fromFullState) {
    if (!state.isObject())
        return false;
    const RestoreScope restoring(*this);
    // Must come before the loop: isInUse reads the format and loadImpulse the shape, both from the
    // parameters restored here.
    const bool accepted = MvnEffect::setProgramState(state, fromFullState);
    for (int slot = 0; slot < kNumSlots; ++slot) {
        const std::string path = isInUse(slot) ? state.getString(kImpulseKeys[slot]) : std::string();
        // A choice armed before the restore would otherwise fire later and load over the impulse
        // from the state.
        changers[slot].cancel();
        loadImpulse(slot, path);
        pointParameterAt(slot, path);
    }
    return accepted;
}

void ConvolverEffect::reloadSystemImpulses() {
    if (FileSystem* files = getProject().getMainFileSystem())
        systemImpulses = files->listFiles("mvns", std::string(kImpulseFolder), FileSystem::kAnyDepth);
}

// Spreads the list evenly over 0 to 1 and rounds to the nearest entry: with five files, 0.6 gives
// 4 * 0.6 = 2.4, so the entry at index 2.
std::string ConvolverEffect::systemImpulseName(float position) const {
    if (systemImpulses.empty())
        return "---";
    const auto last = static_cast<float>(systemImpulses.size() - 1);
    return Fendrel::Dsp::clampedEntry(systemImpulses, std::rint(last * position));
}

std::string ConvolverEffect::chosenPath(int slot) const {
    return std::string(kImpulseFolder) + systemImpulseName(clampUnit(getParameter(kImpulse1 + slot)));
}

// The inverse of systemImpulseName: with five files, index 2 becomes 2 / 4 = 0.5, which rounds
// back to 2. For a path outside the folder or not in the list the parameter stays as it is, though
// the slot has loaded that path.
void ConvolverEffect::pointParameterAt(int slot, std::string_view path) {
    if (!path.starts_with(kImpulseFolder))
        return;
    const auto found = std::ranges::find(systemImpulses, path.substr(kImpulseFolder.size()));
    if (found == systemImpulses.end())
        return;
    // At least 1, because a list of one file would divide 0 by 0.
    const auto last = static_cast<float>(std::max<std::size_t>(systemImpulses.size() - 1, 1));
    setParameter(kImpulse1 + slot, static_cast<float>(found - systemImpulses.begin()) / last);
}

ConvolverEffect::Impulse ConvolverEffect::getImpulse(int slot) const {
    const std::lock_guard lock(impulseMutex);
    return impulses[slot];
}

ImpulseShape ConvolverEffect::getImpulseShape() const {
    const auto position = [this](int index) { return clampUnit(getParameter(index)); };
    // The stage times go attack, hold, decay, sustain, release, whereas the parameters have hold
    // before attack; getStageTimes unpacks them in this order.
    return {.stretch = position(kStretch),
            .stageTimes = {position(kAttackTime), position(kHoldTime), position(kDecayTime), position(kSustainTime),
                           position(kReleaseTime)},
            .sustainLevel = position(kSustain),
            .attackCurve = position(kCurve1),
            .fallCurve = position(kCurve2)};
}

void ConvolverEffect::loadImpulse(int slot, const std::string& path) {
    // The mutex is recursive because reloadImpulses already holds it when it calls this.
    const std::lock_guard lock(impulseMutex);
    Impulse loaded;
    if (!path.empty()) {
        loaded = std::make_shared<const ImpulseSettings>(getProject().getMainFileSystem(), path, getImpulseShape(),
                                                         options, getSampleRate());
    }
    // The slot still owns the old impulse here, so it is not destroyed before the voices have been
    // given the new one, or null for an emptied slot.
    giveToVoices(slot, loaded.get());
    // Has to precede the move, which leaves `loaded` null.
    hasImpulse[slot] = loaded != nullptr;
    impulses[slot] = std::move(loaded);
    incrementChangeCounter();
}

void ConvolverEffect::reloadImpulses() {
    const std::lock_guard lock(impulseMutex);
    for (int slot = 0; slot < kNumSlots; ++slot) {
        // The copy keeps the old impulse alive until loadImpulse returns, even after the slot has
        // let go of it. The same path is loaded again with the present shape and settings, and an
        // empty slot stays empty.
        if (const Impulse current = impulses[slot])
            loadImpulse(slot, current->getPath());
    }
}

void ConvolverEffect::dropUnusedImpulse() {
    // Checked again because this runs later than the change that queued it, and the format may be
    // "Dual" once more.
    if (!isInUse(1) && hasImpulse[1])
        loadImpulse(1, {});
}

} // namespace Mvn
