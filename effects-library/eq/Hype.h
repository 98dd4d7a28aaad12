// Two knobs on a parametric equaliser: a shelf at 100 Hz and one at 6 kHz.
#pragma once

#include "effects-library/eq/ParametricEQ.h"

namespace Nimb::T7M {

class Hype final : public T7Effect {
public:
    enum Parameter { kLow, kHigh, kParameterCount };

    /// Each takes a float: the equaliser's normalised frequency of that shelf.
    static constexpr int kHighFrequencyCommand = 2;
    static constexpr int kLowFrequencyCommand = 3;

    Hype(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override { equalizer.processBlock(block); }
    bool handleCommand(int code, const void* data, int size) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;

    ParametricEQ equalizer;
};

} // namespace Nimb::T7M
