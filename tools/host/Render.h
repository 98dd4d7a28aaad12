// Plays audio and notes through a plug-in, block by block, on the calling thread.
#pragma once

#include "tools/host/Plugin.h"

namespace Host {

struct Note {
    int key = 60;
    double startSeconds = 0.0;
    double lengthSeconds = 1.0;
    int velocity = 100;
};

/// Feeds the plug-in from a stretch of audio and its notes, starting over at the end. Only recording allocates.
class Player {
public:
    /// `input` must hold at least one frame, and outlive the player.
    Player(Plugin& plugin, const Audio& input, const std::vector<Note>& notes);

    /// Processes the next block, which is shorter at the end of the input, and returns its length. The output is added
    /// to `recording`, if there is one.
    std::size_t playBlock(Audio* recording = nullptr);

private:
    struct TimedMessage {
        std::size_t frame = 0;
        MidiMessage message{};
    };

    Plugin& plugin;
    const Audio& source;
    std::vector<TimedMessage> messages;
    Audio inputs;
    Audio outputs;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    std::size_t position = 0;
};

/// One pass over the input. The plug-in gets an idle call after each block.
Audio render(Plugin& plugin, const Audio& input, const std::vector<Note>& notes = {});

} // namespace Host
