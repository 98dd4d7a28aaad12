/*
 * Feeds a plug-in with audio and MIDI block by block and can collect what comes out. The Player
 * constructor sizes the buffers and turns notes in seconds into messages at absolute frames. Each
 * playBlock call then copies in one block, queues the messages that fall inside it, processes, and
 * moves the position on, which render repeats for one pass.
 */
#include "tools/host/Render.h"

#include <cmath>

namespace Host {
namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;

void allocate(Audio& audio, std::vector<float*>& pointers, int channels, int frames) {
    audio.assign(static_cast<std::size_t>(std::max(channels, 0)), std::vector<float>(static_cast<std::size_t>(frames)));
    // Taken only once every channel has its storage. The channels are never resized afterwards, so
    // playBlock can reuse these pointers.
    for (std::vector<float>& channel : audio)
        pointers.push_back(channel.data());
}

} // namespace

Player::Player(Plugin& plugin, const Audio& input, const std::vector<Note>& notes) : plugin(plugin), source(input) {
    const Settings& settings = plugin.settings();
    allocate(inputs, inputPointers, plugin.effect().numInputs, settings.blockSize);
    allocate(outputs, outputPointers, plugin.effect().numOutputs, settings.blockSize);

    const auto frameAt = [&](double seconds) {
        return static_cast<std::size_t>(std::round(seconds * settings.sampleRate));
    };
    const std::size_t lastFrame = frameCount(source) - 1;
    for (const Note& note : notes) {
        const auto key = static_cast<std::uint8_t>(note.key);
        if (frameAt(note.startSeconds) > lastFrame)
            continue;
        messages.push_back({frameAt(note.startSeconds), {kNoteOn, key, static_cast<std::uint8_t>(note.velocity)}});
        // Held to the last frame, so that a note running past the end is still released before the
        // input starts over.
        messages.push_back({std::min(frameAt(note.startSeconds + note.lengthSeconds), lastFrame), {kNoteOff, key, 0}});
    }
}

std::size_t Player::playBlock(Audio* recording) {
    const std::size_t frames =
        std::min(static_cast<std::size_t>(plugin.settings().blockSize), frameCount(source) - position);
    for (std::size_t channel = 0; channel < inputs.size(); ++channel)
        std::copy_n(source[channel % source.size()].data() + position, frames, inputs[channel].data());
    // Offsets count from the start of the block: at position 512, a message for frame 600 is sent
    // at 88.
    for (const auto& [frame, message] : messages)
        if (frame >= position && frame < position + frames)
            plugin.sendMidi(message, static_cast<int>(frame - position));

    plugin.process(inputPointers.data(), outputPointers.data(), static_cast<int>(frames));
    // With 1000 frames and blocks of 512, the blocks are 512 and 488 long, and the position is
    // then 0 again.
    position = (position + frames) % frameCount(source);

    if (recording != nullptr) {
        recording->resize(outputs.size());
        for (std::size_t channel = 0; channel < outputs.size(); ++channel)
            std::copy_n(outputs[channel].data(), frames, std::back_inserter((*recording)[channel]));
    }
    return frames;
}

Audio render(Plugin& plugin, const Audio& input, const std::vector<Note>& notes) {
    Player player(plugin, input, notes);
    Audio result;
    for (std::size_t done = 0; done < frameCount(input);) {
        done += player.playBlock(&result);
        plugin.idle();
    }
    return result;
}

} // namespace Host
