#include "effects-library/blocks/Meters.h"

#include <bit>
#include <cstdint>

namespace Nimb::T7M {
namespace {

/// A float's bits, halved and taken from these, come close to the bits of its inverse root.
constexpr std::uint32_t kInverseRootBits = 0x5F3759DFu;
/// A gain meter shows 100 dB either way of unity across its range.
constexpr float kGainMeterRangeDb = 100.0f;
constexpr float kRmsWindowSeconds = 0.7f;

/// Within 0.2 %: an estimate of the inverse root from the float's bits, improved by one Newton step.
float fastSquareRoot(float value) {
    if (!(value > 0.0f))
        return 0.0f;
    const float estimate = std::bit_cast<float>(kInverseRootBits - (std::bit_cast<std::uint32_t>(value) >> 1));
    return 1.0f / (estimate * (1.5f - 0.5f * value * estimate * estimate));
}

} // namespace

float PeakHold::read(float scale) {
    const float meter = levelToMeter(peak * scale);
    peak *= 0.5f;
    return meter;
}

std::optional<float> PeakMeters::read(int code) {
    switch (code) {
    case kInputLeftQuery:
        return input.left.read();
    case kInputRightQuery:
        return input.right.read();
    case kOutputLeftQuery:
        return output.left.read();
    case kOutputRightQuery:
        return output.right.read();
    default:
        return std::nullopt;
    }
}

float GainHold::read() {
    const float meter = std::clamp(Fendrel::Dsp::linearToDb(held) / kGainMeterRangeDb, -1.0f, 1.0f);
    held = (held - 1.0f) * 0.5f + 1.0f;
    return meter;
}

void RmsHold::prepare(float sampleRate) {
    window.resize(static_cast<int>(kRmsWindowSeconds * sampleRate));
    squareSum = highestSum = 0.0;
}

void RmsHold::clear() {
    window.clear();
    squareSum = highestSum = 0.0;
}

float RmsHold::read() {
    const auto meanSquare = static_cast<float>(highestSum / std::max(windowFrames(), 1));
    resetHold();
    return levelToMeter(fastSquareRoot(meanSquare));
}

} // namespace Nimb::T7M
