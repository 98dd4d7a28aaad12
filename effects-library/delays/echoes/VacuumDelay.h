// A long echo whose repeats change sides: those of the mono sum in ping-pong mode, else those of each channel.
// Audio thread.
#pragma once

#include "effects-library/delays/echoes/EchoEffect.h"

namespace Nimb::T7M {

class VacuumDelay final : public EchoEffect {
public:
    enum Parameter { kPingPong, kSync, kTime, kFeedback, kLowCut, kHighCut, kMix, kParameterCount };

    /// Empties the line at the next block.
    static constexpr int kClearCommand = 8;

    VacuumDelay(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    bool handleCommand(int code, const void* data, int size) override;
    /// All Sound Off empties the line and ends the tail.
    bool handleMidiMessage(const std::uint8_t* threeBytes) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void updateTaps() override;

    bool clearRequested = false;
};

} // namespace Nimb::T7M
