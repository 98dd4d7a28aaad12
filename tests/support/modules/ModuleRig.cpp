/*
 * Hosts single modules by playing the part of their instrument: it creates and restores them,
 * starts and links voices, hands out MIDI and renders audio. Modules are kept in the order they
 * were added, which is also the order of rendering, so an effect works on what the modules before
 * it left in the channels. Audio is cut into host blocks and again at control ticks, with a
 * countdown that carries over between calls. Edits and rendering keep apart through the
 * instrument's edit lock.
 */
#include "tests/support/modules/ModuleRig.h"

#include "dsp/maths/Denormals.h"
#include "dsp/maths/Random.h"
#include "engine/base/json/Parser.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace Testing {
namespace {

using Mvn::MvnPlugin;
namespace Midi = Fendrel::Midi;

constexpr int kNumChannels = 2;
constexpr std::size_t kNumLinks = 512;
// Both the capacity reserved for `midiOut` and the limit in record, so recording while audio
// renders needs no reallocation. Messages beyond it are dropped.
constexpr std::size_t kMostRecordedMessages = 4096;

// Malformed text and valid JSON of another kind both throw, with the text in the message, so a
// typo cannot pass for an empty state.
mvnjson::value parseObject(std::string_view text) {
    mvnjson::value parsed = mvnjson::parseOrNull(text);
    if (!parsed.isObject())
        throw std::invalid_argument("Not a JSON object: " + std::string(text));
    return parsed;
}

// Players get their messages and blocks through `players`. The loops that pass on MIDI and render
// pieces skip them by this test, or they would be served twice.
bool isPlayer(const MvnPlugin& module) {
    return module.getPluginInfo().kind == Mvn::ModuleKind::MidiPlayer;
}

bool listensToMidi(const MvnPlugin& module) {
    return module.receivesMidi() && !module.isBypassed();
}

} // namespace

BareInstrument::BareInstrument(Mvn::MvnProject& project) : InstrumentBase(project) {
    getLinkPool().grow(kNumLinks);

    Mvn::PluginEvents& hub = getPluginEvents();
    // ModuleRig::link only fires createLinkRequest and relies on this subscription to reach the
    // modulator.
    handlers.subscribe(hub.createLinkRequest, &Mvn::MvnModulator::addModulationLink);
    handlers.subscribe(hub.removeLinkRequest, &Mvn::MvnModulator::removeLinkAt);
    handlers.subscribe(hub.addLinkRequest, [this](const Fendrel::ModulationLinkModel* link) {
        // The label names the modulator. If it finds no module, or one of another class, the cast
        // gives null and the request is ignored.
        if (auto* source = dynamic_cast<Mvn::MvnModulator*>(findModule(link->label)))
            source->addModulationLinkFromModel(link);
    });
}

std::ostream& operator<<(std::ostream& out, const TimedMidi& message) {
    return out << "frame " << message.frame << ": " << message.status << ' ' << message.first << ' ' << message.second;
}

// An id without a name is a plain index and is returned as it is. A name is compared with each
// parameter in turn, and the first match wins.
int ParameterId::indexIn(const MvnPlugin& module) const {
    if (!name)
        return index;
    for (int each = 0; each < module.getNumParameters(); ++each) {
        if (module.getParameterName(each) == name)
            return each;
    }
    throw std::invalid_argument(module.getTypeId() + " has no parameter " + name);
}

// The initialisers build on each other: loadProject reads `host` and fills `project`, `instrument`
// needs the loaded project, and the countdown needs the instrument's control period. The members
// must be declared in that order, as this decides when each is initialised.
ModuleRig::ModuleRig(Registrar registerTypes, HostSetup hostSetup)
    : host(std::move(hostSetup)), instrument(loadProject()), separateOutputs(kNumChannels, 0),
      framesUntilTick(instrument.getControlPeriod()) {
    registerTypes(Mvn::PluginFactory::instance());
    // Restarts the shared random sequence for each rig, so results do not depend on the tests that
    // ran before.
    Mvn::SharedRandom::seed(1);
    midiOut.reserve(kMostRecordedMessages);
}

ModuleRig::ModuleRig(Registrar registerTypes, std::string_view typeId, const ModuleSetup& setup, HostSetup hostSetup)
    : ModuleRig(registerTypes, std::move(hostSetup)) {
    add(typeId, setup);
}

// Goes through remove, newest first, so that each module is detached and announced while the
// instrument and the older modules still exist.
ModuleRig::~ModuleRig() {
    while (!modules.empty())
        remove(*modules.back());
}

// Runs in the middle of the constructor's initialisers, so it may use `host` and `project` but not
// `instrument` or anything that depends on it.
Mvn::MvnProject& ModuleRig::loadProject() {
    project.shell.sampleRate = host.sampleRate;
    project.shell.blockSize = host.blockFrames;
    project.shell.tempo = host.tempo;
    for (const auto& [name, bytes] : host.content)
        project.writeContent(name, bytes);
    project.load(parseObject(host.description).serialize());
    return project.project;
}

// Takes a new module through the steps of restoring a saved state. Explicit parameters are set
// after the state and so win over the values in it.
MvnPlugin& ModuleRig::add(std::string_view typeId, const ModuleSetup& setup) {
    const Mvn::PluginFactory& factory = Mvn::PluginFactory::instance();
    const Mvn::MvnPluginInfo* type = factory.findType(typeId);
    if (!type)
        throw std::invalid_argument(std::string(typeId) + " is not registered");
    // The reference is to the module, not to its entry in the list, so it stays valid when later
    // modules make the list grow.
    MvnPlugin& added = *modules.emplace_back(factory.createPlugin(type->kind, typeId, instrument, setup.uid));
    added.start();
    if (isPlayer(added))
        players.addPlugin(static_cast<Mvn::MvnMidiPlayer*>(&added));

    mvnjson::value state = parseObject(setup.state);
    // The module's actual uid replaces any in the setup's state. Settings and level replace theirs
    // only when given.
    state["uid"] = added.getUid();
    if (!setup.settings.empty())
        state["pluginSettings"] = parseObject(setup.settings);
    if (setup.level)
        state["processingLevel"] = *setup.level;

    // Stays up until both passes of afterStateRestored are over, so the parameters set in between
    // also count as part of the restoring.
    instrument.stateBeingSet = true;
    added.setState(state);
    for (const ParameterValue& parameter : setup.parameters)
        added.setParameter(parameter.id.indexIn(added), parameter.value);
    added.setOwnerInstrument(instrument);
    added.afterStateRestored(0);
    added.afterStateRestored(1);
    instrument.stateBeingSet = false;

    // Takes up the values set above now, so that the first block already starts with them.
    added.applyDirtyParameters();
    return added;
}

void ModuleRig::remove(MvnPlugin& module) {
    // Held to the end of the method, so that no block renders while the module is leaving
    // `players` and the list.
    const Mvn::EditLock::Edit edit(instrument.getEditLock());
    players.detachPlugin(module.getUid());
    // Announced before the module leaves the list, while its uid can still be read and listeners
    // can let go of it. The caller must not use the reference after the erasure.
    project.shell.events.moduleRemoved.fire(module.getUid());
    std::erase_if(modules, [&](const auto& each) { return each.get() == &module; });
}

Mvn::MvnVoice& ModuleRig::newestVoice() const {
    const auto voices = module().readVoiceManager();
    if (!voices || !voices->getNewestVoice())
        throw std::logic_error(module().getTypeId() + " has no active voice");
    return static_cast<Mvn::MvnVoice&>(*voices->getNewestVoice());
}

void ModuleRig::set(ParameterId id, float value) {
    // Looked up first, so an unknown name throws before anything has changed.
    const int index = id.indexIn(module());
    asAudioThread([&] {
        module().setParameter(index, value);
        module().applyDirtyParameters();
    });
}

std::string ModuleRig::text(ParameterId id, float value) const {
    return module().getParameterDisplay(id.indexIn(module()), value);
}

void ModuleRig::applySettings(std::string_view json) {
    module().applySettings(parseObject(json));
}

mvnjson::value ModuleRig::state() const {
    mvnjson::value saved(mvnjson::Kind::Object);
    module().getState(saved);
    return saved;
}

void ModuleRig::setSampleRate(float rate) {
    // The shell changes first, so a module that asks it for the rate while being told of the
    // change gets the new one.
    project.shell.sampleRate = rate;
    for (Fendrel::InternalPlugin* each : instrument.getPluginRegistry().getValues())
        each->setSampleRate(rate);
}

void ModuleRig::link(MvnPlugin& modulator, MvnPlugin& target, ParameterId parameter, int output) {
    // The reference cast throws std::bad_cast when `modulator` is a module of another class.
    project.shell.events.createLinkRequest.fire(&dynamic_cast<Mvn::MvnModulator&>(modulator), &target,
                                                parameter.indexIn(target), output);
}

Signal ModuleRig::outputs(int periods, int index) {
    Signal values;
    for (int period = 0; period < periods; ++period) {
        tick();
        values.push_back(output(index));
    }
    return values;
}

void ModuleRig::noteOn(int note, int velocity, int channel) {
    // Channels count from 0 and fill the low four bits of the status: channel 2 makes a note on
    // 0x92.
    playMidi(Midi::kNoteOn | channel, note, velocity, true);
}

void ModuleRig::noteOff(int note, int channel) {
    constexpr int kReleaseVelocity = 64;
    playMidi(Midi::kNoteOff | channel, note, kReleaseVelocity, true);
}

void ModuleRig::sendMidi(int status, int first, int second) {
    // Plain messages start no voices, even with a note-on status; they reach only modules that
    // listen to MIDI and are not bypassed.
    playMidi(status, first, second, false);
}

void ModuleRig::playMidi(int status, int first, int second, bool isNote) {
    asAudioThread([&] {
        VstMidiEvent event;
        Fendrel::initVstMidiEvent(event, status, first, second, 0, 0);
        // Players come first. When they keep the message, it is neither recorded nor passed on.
        if (!players.collectEvents(event))
            return;
        record(event, framesRendered);

        const auto& bytes = event.midiData;
        // The velocity is not looked at, so noteOn with velocity 0 still counts as a start.
        const bool startsNote = isNote && (bytes[0] & 0xF0) == Midi::kNoteOn;
        if (startsNote)
            startNote(bytes[1], bytes[2], bytes[0] & 0x0F);
        for (const auto& each : modules) {
            // A per-voice module learns of a note's start through startVoice, so it is sent only
            // the end, whether or not it listens to MIDI. In all other cases listensToMidi
            // decides.
            const bool hears = isNote && each->isPerVoice() ? !startsNote : listensToMidi(*each);
            if (hears && !isPlayer(*each))
                each->processMidiMessage(bytes);
        }
    });
}

// Works in three passes: start the voices, link the modulators to them, apply the first
// modulation. A modulator may come before its target in the list, so linking has to wait until all
// voices exist, and the modulation needs the finished links.
void ModuleRig::startNote(int note, int velocity, int channel) {
    // One note may start 16 voices, one per module; with a seventeenth, storage.at throws
    // std::out_of_range.
    constexpr std::size_t kMostVoices = 16;
    std::array<Mvn::MvnVoice*, kMostVoices> storage{};
    std::size_t numStarted = 0;
    for (const auto& each : modules) {
        if (Fendrel::IVoice* voice = each->isPerVoice() ? each->startVoice(note, velocity, channel, nullptr) : nullptr)
            storage.at(numStarted++) = static_cast<Mvn::MvnVoice*>(voice);
    }
    const std::span started(storage.data(), numStarted);

    // Searches only the voices of this note, so a modulator is not linked to older notes that
    // still sound.
    const auto findStarted = [&](std::uint64_t instanceNumber) -> Mvn::MvnVoice* {
        for (Mvn::MvnVoice* voice : started) {
            if (Mvn::MvnVoice* found = voice->findVoiceOfPlugin(instanceNumber))
                return found;
        }
        return nullptr;
    };
    for (const auto& each : modules) {
        const auto voices = each->readVoiceManager();
        // Null, and so skipped, when the module has no voices or its newest one is not a
        // modulator's.
        if (auto* source = dynamic_cast<Mvn::ModulatorVoice*>(voices ? voices->getNewestVoice() : nullptr))
            source->linkToVoices(findStarted);
    }
    for (Mvn::MvnVoice* voice : started)
        voice->applyInitialModulation();
}

void ModuleRig::record(const VstMidiEvent& event, int frame) {
    if (midiOut.size() < kMostRecordedMessages)
        midiOut.push_back({frame, event.midiData[0], event.midiData[1], event.midiData[2]});
}

StereoSignal ModuleRig::process(SignalView left, SignalView right) {
    // These copies are what gets rendered in place, so the caller's signals keep their contents.
    StereoSignal signal{{left.begin(), left.end()}, {right.begin(), right.end()}};
    if (left.size() != right.size())
        throw std::invalid_argument("The channels differ in length");
    float* channels[] = {signal.left.data(), signal.right.data()};
    processInPlace(channels, static_cast<int>(left.size()));
    return signal;
}

// Each period of frames holds exactly one control tick, wherever the countdown stands. With a
// period of 64 and 24 frames to go, the tick comes after 24, and the other 40 leave 24 to go
// again.
void ModuleRig::tick(int periods) {
    processSilence(static_cast<std::size_t>(periods) * static_cast<std::size_t>(instrument.getControlPeriod()));
}

void ModuleRig::processInPlace(float** channels, int frames) {
    // Sized for a full host block, the longest that renderBlock is given, so offset plus count
    // stays within the buffers.
    separateOutputs.setBlockSize(host.blockFrames);
    const Fendrel::Dsp::ScopedFlushToZero flushToZero;
    asAudioThread([&] {
        // The last block may be shorter: 1000 frames in blocks of 512 render as 512 and 488.
        for (int start = 0; start < frames; start += host.blockFrames) {
            float* block[] = {channels[0] + start, channels[1] + start};
            renderBlock(block, std::min(host.blockFrames, frames - start));
        }
    });
}

void ModuleRig::renderBlock(float** channels, int frames) {
    const Mvn::EditLock::Render render(instrument.getEditLock());
    // Without the lock the block is skipped: the channels keep what they held, and neither the
    // frame count nor the countdown moves.
    if (!render)
        return;

    for (int offset = 0; offset < frames;) {
        // A piece ends at the next tick or at the end of the block, whichever is nearer. With a
        // period of 64, 24 frames to go and a block of 100, the pieces are 24, 64 and 12, leaving
        // 52 to go.
        const int count = std::min(framesUntilTick, frames - offset);
        instrument.framesIntoBlock = offset;
        // What players send here is only recorded; the other modules do not hear it.
        players.playBlock(
            channels, offset, count, [](int, int) {},
            [this](const VstMidiEvent& event) { record(event, framesRendered + event.deltaFrames); });
        for (const auto& each : modules) {
            if (!isPlayer(*each))
                renderPiece(*each, channels, offset, count);
        }
        framesRendered += count;
        offset += count;
        framesUntilTick -= count;

        if (framesUntilTick == 0) {
            framesUntilTick = instrument.getControlPeriod();
            for (const auto& each : modules)
                each->controlRateTick();
            // Comes after the loop, so that every module can still see the tempo change in its
            // tick.
            project.shell.clearTempoChanged();
        }
    }
}

void ModuleRig::renderPiece(MvnPlugin& module, float** channels, int offset, int count) {
    // Bypassed modules are prepared as well, since the bypass is checked only afterwards.
    module.prepareBlock(channels, channels, offset, count);
    if (module.isBypassed()) {
        if (module.processesWhenBypassed())
            module.processWhenBypassed(channels, offset, count);
        return;
    }
    // Only effects can be given outputs apart from their inputs; the other kinds work directly on
    // the shared channels.
    if (host.inPlace || module.getPluginInfo().kind != Mvn::ModuleKind::Effect) {
        module.processBlockAdding(channels, channels, offset, count);
        return;
    }

    float** outputs = separateOutputs.getChannels();
    // The buffers are shared by all effects, so what an earlier one left must go before this one
    // adds to them.
    for (int channel = 0; channel < kNumChannels; ++channel)
        std::fill_n(outputs[channel] + offset, count, 0.0f);
    module.processBlockAdding(channels, outputs, offset, count);
    // The result replaces the input, which makes it the input of the next module in the list.
    for (int channel = 0; channel < kNumChannels; ++channel)
        std::copy_n(outputs[channel] + offset, count, channels[channel] + offset);
}

} // namespace Testing
