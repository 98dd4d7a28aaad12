#include "tests/support/modules/ModuleRig.h"

#include "dsp/maths/Denormals.h"
#include "dsp/maths/Random.h"
#include "engine/base/json/Parser.h"

#include <algorithm>
#include <stdexcept>

namespace Testing {
namespace {

using Mvn::MvnPlugin;
namespace Midi = Fendrel::Midi;

constexpr int kNumChannels = 2;
constexpr std::size_t kNumLinks = 512;

mvnjson::value parseObject(std::string_view text) {
    mvnjson::value parsed = mvnjson::parseOrNull(text);
    if (!parsed.isObject())
        throw std::invalid_argument("Not a JSON object: " + std::string(text));
    return parsed;
}

void send(MvnPlugin& module, int status, int first, int second) {
    const std::uint8_t message[] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(first),
                                    static_cast<std::uint8_t>(second)};
    module.processMidiMessage(message);
}

bool listensToMidi(const MvnPlugin& module) {
    return module.receivesMidi() && !module.isBypassed();
}

} // namespace

BareInstrument::BareInstrument(Mvn::MvnProject& project) : InstrumentBase(project) {
    getLinkPool().grow(kNumLinks);
}

int ParameterId::indexIn(const MvnPlugin& module) const {
    if (!name)
        return index;
    for (int each = 0; each < module.getNumParameters(); ++each) {
        if (module.getParameterName(each) == name)
            return each;
    }
    throw std::invalid_argument(module.getTypeId() + " has no parameter " + name);
}

ModuleRig::ModuleRig(Registrar registerTypes, HostSetup hostSetup)
    : host(std::move(hostSetup)), instrument(loadProject()), separateOutputs(kNumChannels, 0),
      framesUntilTick(instrument.getControlPeriod()) {
    registerTypes(Mvn::PluginFactory::instance());
    Mvn::SharedRandom::seed(1);
}

ModuleRig::ModuleRig(Registrar registerTypes, std::string_view typeId, const ModuleSetup& setup, HostSetup hostSetup)
    : ModuleRig(registerTypes, std::move(hostSetup)) {
    add(typeId, setup);
}

ModuleRig::~ModuleRig() {
    while (!modules.empty())
        remove(*modules.back());
}

Mvn::MvnProject& ModuleRig::loadProject() {
    project.shell.sampleRate = host.sampleRate;
    project.shell.blockSize = host.blockFrames;
    project.shell.tempo = host.tempo;
    for (const auto& [name, bytes] : host.content)
        project.writeContent(name, bytes);
    project.load(parseObject(host.description).serialize());
    return project.project;
}

MvnPlugin& ModuleRig::add(std::string_view typeId, const ModuleSetup& setup) {
    const Mvn::PluginFactory& factory = Mvn::PluginFactory::instance();
    const Mvn::MvnPluginInfo* type = factory.findType(typeId);
    if (!type)
        throw std::invalid_argument(std::string(typeId) + " is not registered");
    MvnPlugin& added = *modules.emplace_back(factory.createPlugin(type->kind, typeId, instrument, setup.uid));
    added.start();

    mvnjson::value state = parseObject(setup.state);
    state["uid"] = added.getUid();
    if (!setup.settings.empty())
        state["pluginSettings"] = parseObject(setup.settings);
    if (setup.level)
        state["processingLevel"] = *setup.level;

    instrument.stateBeingSet = true;
    added.setState(state);
    for (const ParameterValue& parameter : setup.parameters)
        added.setParameter(parameter.id.indexIn(added), parameter.value);
    added.setOwnerInstrument(instrument);
    added.afterStateRestored(0);
    added.afterStateRestored(1);
    instrument.stateBeingSet = false;

    added.applyDirtyParameters();
    return added;
}

void ModuleRig::remove(MvnPlugin& module) {
    const Mvn::EditLock::Edit edit(instrument.getEditLock());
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
    project.shell.sampleRate = rate;
    for (Fendrel::InternalPlugin* each : instrument.getPluginRegistry().getValues())
        each->setSampleRate(rate);
}

void ModuleRig::noteOn(int note, int velocity, int channel) {
    asAudioThread([&] {
        for (const auto& each : modules) {
            if (each->isPerVoice()) {
                if (Fendrel::IVoice* started = each->startVoice(note, velocity, channel, nullptr))
                    static_cast<Mvn::MvnVoice*>(started)->applyInitialModulation();
            } else if (listensToMidi(*each)) {
                send(*each, Midi::kNoteOn | channel, note, velocity);
            }
        }
    });
}

void ModuleRig::noteOff(int note, int channel) {
    constexpr int kReleaseVelocity = 64;
    asAudioThread([&] {
        for (const auto& each : modules) {
            if (each->isPerVoice() || listensToMidi(*each))
                send(*each, Midi::kNoteOff | channel, note, kReleaseVelocity);
        }
    });
}

void ModuleRig::sendMidi(int status, int first, int second) {
    asAudioThread([&] {
        for (const auto& each : modules) {
            if (listensToMidi(*each))
                send(*each, status, first, second);
        }
    });
}

StereoSignal ModuleRig::process(SignalView left, SignalView right) {
    StereoSignal signal{{left.begin(), left.end()}, {right.begin(), right.end()}};
    if (left.size() != right.size())
        throw std::invalid_argument("The channels differ in length");
    float* channels[] = {signal.left.data(), signal.right.data()};
    processInPlace(channels, static_cast<int>(left.size()));
    return signal;
}

void ModuleRig::tick(int periods) {
    processSilence(static_cast<std::size_t>(periods * instrument.getControlPeriod()));
}

void ModuleRig::processInPlace(float** channels, int frames) {
    separateOutputs.setBlockSize(host.blockFrames);
    const Fendrel::Dsp::ScopedFlushToZero flushToZero;
    asAudioThread([&] {
        for (int start = 0; start < frames; start += host.blockFrames) {
            float* block[] = {channels[0] + start, channels[1] + start};
            renderBlock(block, std::min(host.blockFrames, frames - start));
        }
    });
}

void ModuleRig::renderBlock(float** channels, int frames) {
    const Mvn::EditLock::Render render(instrument.getEditLock());
    if (!render)
        return;

    for (int offset = 0; offset < frames;) {
        const int count = std::min(framesUntilTick, frames - offset);
        for (const auto& each : modules)
            renderPiece(*each, channels, offset, count);
        offset += count;
        framesUntilTick -= count;

        if (framesUntilTick == 0) {
            framesUntilTick = instrument.getControlPeriod();
            for (const auto& each : modules)
                each->controlRateTick();
            project.shell.clearTempoChanged();
        }
    }
}

void ModuleRig::renderPiece(MvnPlugin& module, float** channels, int offset, int count) {
    module.prepareBlock(channels, channels, offset, count);
    if (module.isBypassed()) {
        if (module.processesWhenBypassed())
            module.processWhenBypassed(channels, offset, count);
        return;
    }
    if (host.inPlace || module.getPluginInfo().kind != Mvn::ModuleKind::Effect) {
        module.processBlockAdding(channels, channels, offset, count);
        return;
    }

    float** outputs = separateOutputs.getChannels();
    for (int channel = 0; channel < kNumChannels; ++channel)
        std::fill_n(outputs[channel] + offset, count, 0.0f);
    module.processBlockAdding(channels, outputs, offset, count);
    for (int channel = 0; channel < kNumChannels; ++channel)
        std::copy_n(outputs[channel] + offset, count, channels[channel] + offset);
}

} // namespace Testing
