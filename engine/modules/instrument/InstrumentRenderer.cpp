#include "engine/modules/instrument/InstrumentRenderer.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/description/PluginDescription.h"
#include "engine/base/midi/MidiEventsSource.h"
#include "engine/base/shell/IPluginShell.h"
#include "engine/modules/instrument/MidiInput.h"
#include "engine/modules/instrument/ModuleGraph.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/project/MvnProject.h"
#include "engine/project/parameters/ParametersDefinition.h"

#include <limits>

namespace Mvn {
namespace {

constexpr int kNumChannels = 2;

OutputStage::Mix mixOf(const Fendrel::PluginDescription& product) {
    if (product.isSynth())
        return OutputStage::Mix::WetOnly;
    return product.getBool("dryWetIsMixLevel", false) ? OutputStage::Mix::AddWet : OutputStage::Mix::Crossfade;
}

void copyChannels(const float* const* from, float* const* to, int offset, int count) {
    for (int channel = 0; channel < kNumChannels; ++channel)
        std::copy_n(from[channel] + offset, count, to[channel] + offset);
}

/// The host's channel from `offset` on, or else a silent spare.
float* channelOrSpare(float** channels, int channel, int offset, int count, Fendrel::IBlockSizeBuffers& spares) {
    if (channels && channels[channel])
        return channels[channel] + offset;
    spares.clearChannel(channel, count);
    return spares.getChannel(channel);
}

} // namespace

InstrumentRenderer::InstrumentRenderer(MvnInstrument& owner, ModuleGraph& modules, MidiInput& input)
    : layerMixer(modules.layers, owner.getControlPeriod()), instrument(owner), graph(modules), midiInput(input),
      spareInputs(kNumChannels, owner.getControlPeriod()), spareOutputs(kNumChannels, owner.getControlPeriod()) {}

void InstrumentRenderer::start() {
    const Fendrel::PluginDescription& product = instrument.getProject().getDescriptionOrDefaults();
    synth = product.isSynth();
    copyInputsToOutputsBeforeProcessing = product.getBool("copyInputsToOutputsBeforeProcessing", false);
    outputStage.setMix(mixOf(product));
    layerMixer.readLayerRenderingOptions(product);
    mute = {};
    resetOutputSmoothing();
}

void InstrumentRenderer::stateWasApplied() {
    resetOutputSmoothing();
    stateApplied = true;
}

void InstrumentRenderer::resetOutputSmoothing() {
    instrument.applyDirtyParameters();
    outputStage.setSampleRate(instrument.getSampleRate());
    outputStage.snap();
}

void InstrumentRenderer::post(Notice notice) {
    if (notice == Notice::TransportStart || notice == Notice::TransportStop)
        transportIsRunning = notice == Notice::TransportStart;
    postedNotices |= static_cast<unsigned>(notice);
}

void InstrumentRenderer::deliverPostedNotices() {
    if (postedNotices == 0)
        return;
    const unsigned posted = postedNotices.exchange(0);
    // When the transport has both started and stopped, the modules hear last what holds now.
    const auto [earlier, later] = transportIsRunning ? std::pair(Notice::TransportStop, Notice::TransportStart)
                                                     : std::pair(Notice::TransportStart, Notice::TransportStop);
    for (const Notice notice : {Notice::StopVoices, Notice::AllNotesOff, Notice::AllSoundOff, earlier, later}) {
        if (posted & static_cast<unsigned>(notice))
            deliver(notice);
    }
}

void InstrumentRenderer::deliver(Notice notice) {
    switch (notice) {
    case Notice::StopVoices:
        return graph.layers.forEach([](MvnLayer& layer) { layer.stopAllVoicesNow(); });
    case Notice::AllNotesOff:
        return graph.forEachModule([](MvnPlugin& module) { module.allNotesOff(); });
    case Notice::AllSoundOff:
        return graph.forEachModule([](MvnPlugin& module) { module.allSoundOff(); });
    case Notice::TransportStop:
        return graph.forEachModule([](MvnPlugin& module) {
            if (module.wantsTransport())
                module.transportStopped();
        });
    case Notice::TransportStart:
        return graph.forEachModule([](MvnPlugin& module) {
            if (module.wantsTransport())
                module.transportStarted();
        });
    }
}

void InstrumentRenderer::renderBlock(Fendrel::IMidiEventsSource& events, float** inputs, float** outputs, int count) {
    muteAfterStateLoad();
    if (count <= 0 || mute.process(outputs, count))
        return midiInput.keepReleases(events);

    // Only a started instrument cuts its blocks to the length of the modules' buffers.
    const EditLock::Render admitted(instrument.getEditLock());
    if (!admitted || !instrument.isStarted())
        return midiInput.keepReleases(events);

    instrument.framesIntoBlock = 0;
    deliverPostedNotices();
    midiInput.deliverKeptReleases();
    if (isBlockWithoutWork(inputs, outputs, events))
        renderWithoutWork(inputs, outputs, count);
    else
        instrument.renderInPieces(events, count,
                                  [&](int offset, int frames) { renderPiece(inputs, outputs, offset, frames); });
    mute.rememberLastFrame(outputs, count);
}

// Without modules, a tick that finds no parameter written, no action pending and no glide changes nothing that the
// rendering reads, and a second tick in the same block does nothing that the first did not. So the block renders as
// one piece, as its pieces would have one after the other, and one tick stands for those that fell due. The spare
// channels hold one control period only, so the host has to bring every channel. An instrument that has stepped down
// fades from its first tick without layers on, so only the primary one may render that way.
bool InstrumentRenderer::isBlockWithoutWork(float** inputs, float** outputs, Fendrel::IMidiEventsSource& events) {
    // Effects first: most products have some.
    if (!graph.fxs.surelyEmpty() || !graph.mods.surelyEmpty() || !graph.layers.surelyEmpty() ||
        !graph.utilities.surelyEmpty() || !graph.midiPlayers.hasNothingToPlay() || !graph.noFxBuses)
        return false;
    const auto hasBoth = [](float** channels) { return channels && channels[0] && channels[1]; };
    if (!hasBoth(inputs) || !hasBoth(outputs) || stateApplied || !instrument.isControlRateCountdownRunning() ||
        instrument.hasDirtyParameters() || events.getNumEvents() != 0 || !instrument.isPrimary())
        return false;
    return !instrument.getProject().getParametersDefinition().getActivity().hasPendingActions &&
           outputStage.holdsStill();
}

// The piece that the block would be, without what finds nothing to do in it: no module renders, and the outputs end up
// holding a copy of the inputs, or else what they arrived with.
void InstrumentRenderer::renderWithoutWork(float** inputs, float** outputs, int count) {
    const int ticks = instrument.skipControlPeriods(count);
    if (!synth || copyInputsToOutputsBeforeProcessing)
        outputStage.processCopyOfDry(inputs, outputs, count);
    else
        outputStage.process(inputs, outputs, count, false);
    instrument.framesIntoBlock = count;
    if (ticks > 0)
        instrument.controlRateTick();
}

// The options come with the project, which is read before the instrument exists, so a load that was seen once needs
// no second look, whatever they say.
void InstrumentRenderer::muteAfterNewStateLoad(std::int64_t numLoads) {
    lastSeenStateLoadCount = numLoads;
    const ProjectOptions& options = instrument.getProject().getOptions();
    if (!options.savePresetsAsParameters)
        return;
    const float frames =
        instrument.getSampleRate() * 0.001f * static_cast<float>(options.silentDelayMsAfterPresetChanges);
    mute.begin(Fendrel::Dsp::truncateTo(frames, 0, std::numeric_limits<int>::max()));
    post(Notice::StopVoices);
}

void InstrumentRenderer::renderPiece(float** inputs, float** outputs, int offset, int count) {
    instrument.framesIntoBlock = offset;
    if (stateApplied)
        instrument.controlRateTick();

    Piece piece = makePiece(inputs, outputs, offset, count);
    graph.midiPlayers.playBlock(
        piece.outputs, 0, count,
        [&](int first, int frames) {
            renderSubBlock(piece, first, frames);
            instrument.framesIntoBlock += frames;
        },
        [this](const VstMidiEvent& event) { midiInput.dispatch(std::data(event.midiData)); });
    outputStage.process(piece.inputs, piece.outputs, count, isFadingOut());
}

InstrumentRenderer::Piece InstrumentRenderer::makePiece(float** inputs, float** outputs, int offset, int count) {
    // Hosts bring every channel, and the spares then stay as they were.
    if (!(inputs && inputs[0] && inputs[1] && outputs && outputs[0] && outputs[1]))
        return makePieceWithSpares(inputs, outputs, offset, count);
    Piece piece{.hasInputs = true};
    for (int channel = 0; channel < kNumChannels; ++channel) {
        piece.inputs[channel] = inputs[channel] + offset;
        piece.outputs[channel] = outputs[channel] + offset;
    }
    return piece;
}

InstrumentRenderer::Piece InstrumentRenderer::makePieceWithSpares(float** inputs, float** outputs, int offset,
                                                                  int count) {
    Piece piece{.hasInputs = inputs != nullptr};
    for (int channel = 0; channel < kNumChannels; ++channel) {
        piece.inputs[channel] = channelOrSpare(inputs, channel, offset, count, spareInputs);
        piece.outputs[channel] = channelOrSpare(outputs, channel, offset, count, spareOutputs);
    }
    spareOutputs.markAllWritten();
    return piece;
}

void InstrumentRenderer::renderSubBlock(Piece& piece, int offset, int count) {
    // As long as the outputs hold nothing but the copy of the inputs, copying them again would change nothing.
    bool outputsHoldInputs = copyInputsToOutputsBeforeProcessing;
    if (copyInputsToOutputsBeforeProcessing)
        copyChannels(piece.inputs, piece.outputs, offset, count);

    if (!graph.noFxBuses) {
        for (const auto buses = graph.fxBusList.read(); MvnPlugin * bus : *buses) {
            bus->prepareBlock(piece.inputs, piece.outputs, offset, count);
            outputsHoldInputs = false;
        }
    }

    if (!graph.mods.surelyEmpty()) {
        for (MvnPlugin* modulator : graph.mods.read()) {
            if (!modulator->isBypassed()) {
                modulator->processBlockAdding(piece.outputs, piece.outputs, offset, count);
                outputsHoldInputs = false;
            }
        }
    }

    const bool layersPlayed = layerMixer.render(piece.inputs, piece.outputs, offset, count);
    if (!layersPlayed && !synth && piece.hasInputs && !outputsHoldInputs)
        copyChannels(piece.inputs, piece.outputs, offset, count);

    graph.fxs.processInPlace(piece.outputs, offset, count);
}

/// An instrument that has stepped down lets its notes end. It fades only what would otherwise go on for ever.
bool InstrumentRenderer::isFadingOut() const {
    return !instrument.isPrimary() && (layerMixer.noLayerWasTicked() || layerMixer.alwaysPlayingLayerWasTicked());
}

void InstrumentRenderer::controlRateTick() {
    outputStage.settle();
    instrument.applyDirtyParameters();
    graph.mods.controlRateTick();
    graph.midiPlayers.controlRateTick();
    graph.utilities.controlRateTick();
    layerMixer.tick(stateApplied);
    graph.fxs.controlRateTick();

    Fendrel::IPluginShell& shell = *instrument.getShell();
    shell.clearTempoChanged();
    instrument.getProject().getParametersDefinition().runPendingActions(shell);
    stateApplied = false;
}

} // namespace Mvn
