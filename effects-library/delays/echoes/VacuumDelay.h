// A long echo whose repeats change sides: those of the mono sum in ping-pong mode, else those of each channel.
// Audio thread.
#pragma once

#include "effects-library/delays/EchoLine.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class VacuumDelay final : public T7Effect {
public:
    enum Parameter { kPingPong, kSync, kTime, kFeedback, kLowCut, kHighCut, kMix, kParameterCount };

    /// Empties the line at the next block.
    static constexpr int kClearCommand = 8;

    VacuumDelay(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;
    bool handleCommand(int code, const void* data, int size) override;
    /// All Sound Off empties the line and ends the tail.
    bool handleMidiMessage(const std::uint8_t* threeBytes) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void updateTaps();
    template <bool Crossed, bool Fading>
    void render(const StereoBlock& block);

    EchoLine line;
    EchoFilter filter;
    bool synced = true;
    bool clearRequested = false;
    RampedValue inputGain{.target = 1.0f};
    RampedValue feedbackLeft;
    RampedValue feedbackRight;
    /// Opens the image from mono as ping-pong mode comes on.
    RampedValue narrowing;
    RampedValue dry;
    RampedValue wet;
};

} // namespace Nimb::T7M
