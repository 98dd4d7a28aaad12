// A module's voices: the processing level, the pool, and what is passed on to every voice.

#include "engine/modules/core/MvnPlugin.h"

#include "dsp/maths/Clamp.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/project/MvnProject.h"

namespace Mvn {
namespace {

// Velocity of the note that starts a global voice, the top of the MIDI range.
constexpr std::uint8_t kGlobalVelocity = 127;

/// A count of voices that content has asked for, held to what can be allocated.
int limitedVoiceCount(double count) {
    // The count is limited while it is still a double, so a large product cannot overflow an int.
    // A polyphony of 256 scaled by 2.0 gives 512 voices; 4000 scaled by 2.0 would be 8000 and is
    // held at 4096.
    constexpr int kMostVoices = 4096;
    return Fendrel::Dsp::truncateTo(count, 0, kMostVoices);
}

} // namespace

bool MvnPlugin::supportsProcessingLevel(int level) const {
    // Both global levels hang on the same flag. A level other than these two and the per-voice one
    // is refused.
    if (level == kGlobalLevel || level == kLateGlobalLevel)
        return info.has(ModuleFlag::Global);
    return level == kPerVoiceLevel && info.has(ModuleFlag::PerVoice);
}

int MvnPlugin::defaultProcessingLevel() const {
    return supportsProcessingLevel(kGlobalLevel) ? kGlobalLevel : kPerVoiceLevel;
}

void MvnPlugin::setProcessingLevel(int level) {
    // An unsupported or unchanged level leaves before the lock is taken, so the running voices are
    // not thrown away for nothing.
    if (!supportsProcessingLevel(level) || level == processingLevel)
        return;
    {
        // `rebuildVoices` takes the edit lock again inside this one, so the lock must allow
        // nesting on one thread. The inner scope ends it before the instrument is told of the
        // change.
        const auto edit = lockForEdit();
        applyProcessingLevel(level);
        rebuildVoices({.notify = true, .startGlobal = true});
    }
    ownerInstrument->notifyModuleListChanged(false);
}

// Stores the level here and in the feedback plug-in, so that both run alike. The existing voices
// stay as they are until the caller rebuilds them.
void MvnPlugin::applyProcessingLevel(int level) {
    processingLevel = static_cast<std::uint8_t>(level);
    if (feedbackPlugin)
        feedbackPlugin->applyProcessingLevel(level);
}

int MvnPlugin::getVoicePoolSize() const {
    const ProjectOptions& options = getProject().getOptions();
    return limitedVoiceCount(static_cast<double>(options.maxPolyphony) *
                             static_cast<double>(options.voiceManagerPolyphonyScaling));
}

int MvnPlugin::getMaxPolyphony() const {
    return limitedVoiceCount(static_cast<double>(getProject().getOptions().maxPolyphony));
}

int MvnPlugin::getMaxLinuxPolyphony() const {
    return limitedVoiceCount(static_cast<double>(getProject().getOptions().maxLinuxPolyphony));
}

Fendrel::IBlockSizeBuffers& MvnPlugin::getSharedScratchBuffers() const {
    return ownerInstrument->getVoiceScratch();
}

void MvnPlugin::recreateVoiceManager() {
    const auto edit = lockForEdit();
    InternalSynth::recreateVoiceManager();
    // Voices size their parameter storage when they are built, so this records the count that the
    // new pool was made for.
    numParametersOfVoices = getNumParameters();
    // `prepare` is virtual and cannot reach an override from the base constructor, so it runs once
    // the whole pool exists.
    forEachVoice([](MvnVoice& voice) { voice.prepare(); });
}

void MvnPlugin::rebuildVoices(VoiceRebuild how) {
    const auto [notify, startGlobal] = how;
    const auto edit = lockForEdit();
    recreateVoiceManager();
    // A starting voice also starts one from the feedback plug-in, so that pool has to be new
    // before the global voice begins.
    if (feedbackPlugin)
        feedbackPlugin->rebuildVoices(how);
    if (startGlobal && !isPerVoice() && !parentModule)
        startGlobalVoice();
    if (notify)
        notifyStructureChanged();
}

void MvnPlugin::startGlobalVoice() {
    if (isPerVoice())
        return;
    const auto edit = lockForEdit();
    const auto voices = readVoiceManager();
    // One global voice is enough: while any voice is active, a repeated call does nothing.
    if (!voices || voices->getNumActiveVoices() > 0)
        return;
    if (Fendrel::IVoice* voice = voices->noteOn(MvnVoice::kGlobalNote, kGlobalVelocity, 0, nullptr))
        static_cast<MvnVoice*>(voice)->applyInitialModulation();
}

void MvnPlugin::setSampleRate(float sampleRate) {
    const auto edit = lockForEdit();
    forEachVoice([=](MvnVoice& voice) {
        // `setSampleRate` hands all parameters to their handlers, which may use what `prepare`
        // works out, so this order matters.
        voice.prepare();
        voice.setSampleRate(sampleRate);
    });
}

void MvnPlugin::setBlockSize(int frames) {
    const auto edit = lockForEdit();
    forEachVoice([=](MvnVoice& voice) { voice.setBlockSize(frames); });
}

void MvnPlugin::resetVoices() {
    const auto edit = lockForEdit();
    forEachVoice([](MvnVoice& voice) { voice.resetVoice(); });
}

void MvnPlugin::notifyVoicesSettingsChanged() {
    // The module takes in its new settings first, because the voices prepare themselves from them.
    settingsChanged();
    forEachVoice([](MvnVoice& voice) {
        voice.prepare();
        voice.reservedVoiceHook20();
    });
}

void MvnPlugin::resetAllVoiceDsp() {
    forEachVoice([](MvnVoice& voice) { voice.resetDsp(); });
}

int MvnPlugin::getControlRate() const {
    return ownerInstrument->getControlPeriod();
}

// Bypass, tempo and changed parameters reach the voices before their modulation pass, so that the
// pass works on current values. The bypass modulation stands outside the check and goes on while
// the module is bypassed.
void MvnPlugin::controlRateTick() {
    deliverBypassChange();
    followTempo();
    applyDirtyParameters();
    if (!isBypassed())
        forEachActiveVoice([](MvnVoice& voice) { voice.controlRateTick(); });
    bypassModulationProcessor->applyModulation();
    if (feedbackPlugin)
        feedbackPlugin->controlRateTick();
}

void MvnPlugin::followTempo() {
    if (!tempoSyncOfVoices)
        return;
    // The plug-in's flag lasts for one tick, which a module in an idle layer misses.
    if (!hasTempoChanged() && getTempo() == tempoOfVoices)
        return;
    tempoOfVoices = getTempo();
    forEachActiveVoice([this](MvnVoice& voice) { voice.setTempo(tempoOfVoices); });
}

void MvnPlugin::bypassChanged() {
    forEachActiveVoice([bypassed = isBypassed()](MvnVoice& voice) { voice.setBypassed(bypassed); });
}

void MvnPlugin::processWhenBypassed(float** buffers, int offset, int count) {
    // Delivered here too, so that the voices learn of the bypass before this block, even with no
    // control tick in between.
    deliverBypassChange();
    forEachActiveVoice([=](MvnVoice& voice) { voice.processWhenBypassed(buffers, offset, count); });
}

void MvnPlugin::transportStarted() {
    if (shouldClearOnTransportStart())
        resetAllVoiceDsp();
}

void MvnPlugin::transportStopped() {
    if (shouldClearOnTransportStop())
        resetAllVoiceDsp();
}

} // namespace Mvn
