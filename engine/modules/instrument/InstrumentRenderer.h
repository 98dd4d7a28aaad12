#pragma once

// The instrument's work on the audio thread: the order in which its modules render and tick. Other threads use it under
// the edit lock, except where a member says otherwise.

#include "engine/modules/instrument/LayerMixer.h"
#include "engine/modules/instrument/OutputStage.h"
#include "engine/modules/instrument/PresetChangeMute.h"

#include <atomic>
#include <cstdint>

namespace Fendrel {
class IMidiEventsSource;
}

namespace Mvn {

class MidiInput;
class ModuleGraph;
class MvnInstrument;

class InstrumentRenderer {
public:
    /// Something that every module has to hear of, but not in the middle of an edit or of a block.
    enum class Notice : unsigned {
        StopVoices = 1,
        AllNotesOff = 2,
        AllSoundOff = 4,
        TransportStop = 8,
        TransportStart = 16
    };

    InstrumentRenderer(MvnInstrument& owner, ModuleGraph& modules, MidiInput& input);

    /// Reads the product's options.
    void start();
    bool isSynth() const { return synth; }

    /// Delivers the notice before the next block that is rendered. Any thread, without the lock.
    void post(Notice notice);
    void deliver(Notice notice);

    /// Any thread, without the lock.
    void stateLoadBegins() { ++stateLoadCount; }
    /// Jumps to the instrument's loaded parameters, and has the next block begin with a tick of every layer.
    void stateWasApplied();

    /// One block of the host. It takes the audio thread's side of the edit lock, and is silent during an edit.
    void renderBlock(Fendrel::IMidiEventsSource& events, float** inputs, float** outputs, int count);
    /// A piece of that block, which crosses neither an event of the host nor the end of a control period.
    void renderPiece(float** inputs, float** outputs, int offset, int count);
    void controlRateTick();

    OutputStage outputStage;
    LayerMixer layerMixer;

private:
    /// Two inputs and two outputs that all exist, and begin at the piece.
    struct Piece {
        float* inputs[2] = {};
        float* outputs[2] = {};
        bool hasInputs = false;
    };

    void resetOutputSmoothing();
    /// Without a load since the last block, there is nothing to look up.
    void muteAfterStateLoad() {
        if (const std::int64_t numLoads = stateLoadCount; numLoads != lastSeenStateLoadCount)
            muteAfterNewStateLoad(numLoads);
    }
    void muteAfterNewStateLoad(std::int64_t numLoads);
    void deliverPostedNotices();
    Piece makePiece(float** inputs, float** outputs, int offset, int count);
    [[gnu::noinline]] Piece makePieceWithSpares(float** inputs, float** outputs, int offset, int count);
    void renderSubBlock(Piece& piece, int offset, int count);
    /// Whether the block would be cut at control ticks that find nothing to do, and render alike in one piece.
    bool isBlockWithoutWork(float** inputs, float** outputs, Fendrel::IMidiEventsSource& events);
    void renderWithoutWork(float** inputs, float** outputs, int count);
    bool isFadingOut() const;

    MvnInstrument& instrument;
    ModuleGraph& graph;
    MidiInput& midiInput;

    bool synth = true;
    bool copyInputsToOutputsBeforeProcessing = false;
    /// Stand in for the channels that the host does not have.
    Fendrel::IBlockSizeBuffers spareInputs;
    Fendrel::IBlockSizeBuffers spareOutputs;

    std::atomic<unsigned> postedNotices{0};
    std::atomic<bool> transportIsRunning{false};

    PresetChangeMute mute;
    std::atomic<std::int64_t> stateLoadCount{0};
    std::int64_t lastSeenStateLoadCount = 0;
    bool stateApplied = false;
};

} // namespace Mvn
