/*
 * Keeps the four switches of each voice as bits of one number and works out each output from it on
 * reading: the scaled number, three logical results, and a gate for each value from 0 to 15. The
 * settings decide how many of the bits count. In radio mode, setting a counted switch on also sets
 * the other three off, and the voices merely follow the parameters.
 */
#include "engine/modulators/routing/MvnBitwiseOperator.h"

#include <bit>

namespace Mvn {
namespace {

constexpr int kNumBits = 4;

/// After these comes one gate for each value of the number.
enum Output : int { kMux, kOr, kAnd, kXor, kFirstGate, kNumOutputs = kFirstGate + (1 << kNumBits) };

/// 0 for a parameter that is no bit.
unsigned weightOf(int parameter) {
    const bool isBit = parameter >= MvnBitwiseOperator::kFirstBit && parameter <= MvnBitwiseOperator::kLastBit;
    // The last switch weighs 1 and the first 8, so "Bit1" and "Bit3" together make 10.
    return isBit ? 1u << (MvnBitwiseOperator::kLastBit - parameter) : 0u;
}

} // namespace

struct MvnBitwiseOperator::Options {
    bool radioMode = false;
    std::int64_t numBits = kNumBits;

    void describe(SettingsTable& table) {
        table.add("radioMode", radioMode);
        table.add("numBits", numBits, 0, kNumBits);
    }

    // A mask of the lowest bits: numBits 3 gives 7, which leaves out "Bit1".
    unsigned countedBits() const { return (1u << numBits) - 1; }
    // Outside radio mode, numBits 0 makes the mask 0, and the lower limit of 1 avoids 0 / 0.
    float muxDivisor() const { return static_cast<float>(radioMode ? numBits + 1 : std::max(countedBits(), 1u)); }
};

class MvnBitwiseOperator::Voice final : public VoiceOf<MvnBitwiseOperator, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    void handleParameterChange(int index, float value) override {
        bits = isOn(value) ? bits | weightOf(index) : bits & ~weightOf(index);
    }

    float getOutputValue(int index) const override {
        const Options& options = getModule().options;
        const unsigned number = bits & options.countedBits();
        switch (index) {
        case kMux:
            return static_cast<float>(number) / options.muxDivisor();
        case kOr:
            return number != 0;
        // With no bits counted, the number equals the empty mask and this gives 1.
        case kAnd:
            return number == options.countedBits();
        // True for an odd number of switches: one or three on give 1, two or four give 0.
        case kXor:
            return std::popcount(number) % 2 != 0;
        // Exactly one gate is open at a time. For the number 10 that is output 14, as the gates
        // start at 4.
        default:
            return index == kFirstGate + static_cast<int>(number);
        }
    }

private:
    // Holds all four switches, counted or not, so that a change of numBits applies without setting
    // them again.
    Fendrel::Relaxed<unsigned> bits = 0;
};

MvnBitwiseOperator::MvnBitwiseOperator(const ModuleContext& context)
    : MvnModulator(context), options(addSettings<Options>()) {
    addParameters<kFirstBit, kParameterCount>({{.name = "Bit1"}, {.name = "Bit2"}, {.name = "Bit3"}, {.name = "Bit4"}});
}

void MvnBitwiseOperator::setParameter(int index, float value) {
    MvnModulator::setParameter(index, value);
    // A switch that goes off, or one that is not counted, leaves the others alone, so radio mode
    // can also have none on.
    if (!options.radioMode || !isOn(value) || (weightOf(index) & options.countedBits()) == 0)
        return;
    for (int other = kFirstBit; other <= kLastBit; ++other) {
        // Calls the base version, which keeps the radio rule from being entered again for each
        // switch it clears.
        if (other != index)
            MvnModulator::setParameter(other, 0.0f);
    }
}

int MvnBitwiseOperator::getNumModulationOutputs() const {
    return kNumOutputs;
}

std::string MvnBitwiseOperator::getDefaultOutputName(int output) const {
    constexpr const char* kNames[kFirstGate] = {"Mux", "Or", "And", "Xor"};
    if (output < 0 || output >= kNumOutputs)
        return {};
    return output < kFirstGate ? kNames[output] : std::to_string(output - kFirstGate);
}

std::unique_ptr<Fendrel::IVoiceManager> MvnBitwiseOperator::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
