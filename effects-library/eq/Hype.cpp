/*
 * Passes its audio, its two gains and the commands for the shelf frequencies on to an embedded
 * parametric equaliser, whose two middle bands the constructor switches off. Both knobs use the
 * equaliser's own normalised values, so nothing is converted on the way.
 */
#include "effects-library/eq/Hype.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "HypeLow", .name = "Low", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "HypeHi", .name = "High", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == Hype::kParameterCount);

} // namespace

Hype::Hype(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host), equalizer(parent, host) {
    declareParameters(kParameters);
    // The shelves are at the equaliser's default frequencies.
    equalizer.setParameter(ParametricEQ::kLowMidIn, ParametricEQ::kSwitchOff);
    equalizer.setParameter(ParametricEQ::kHighMidIn, ParametricEQ::kSwitchOff);
}

void Hype::prepare() {
    // The gains go in before init, so the equaliser already has them when it starts.
    reapplyParameters();
    equalizer.init(host);
}

void Hype::applyParameter(int index, float value) {
    equalizer.setParameter(index == kLow ? ParametricEQ::kLowGain : ParametricEQ::kHighGain, value);
}

bool Hype::handleCommand(int code, const void* data, int size) {
    const auto frequency = commandArgument<float>(data, size);
    if (!frequency || (code != kHighFrequencyCommand && code != kLowFrequencyCommand))
        return false;
    // This goes straight to the equaliser and is no parameter of this effect, so applyParameter
    // does not overwrite it.
    equalizer.setParameter(code == kLowFrequencyCommand ? ParametricEQ::kLowFreq : ParametricEQ::kHighFreq, *frequency);
    return true;
}

} // namespace Nimb::T7M
