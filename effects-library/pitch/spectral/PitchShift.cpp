#include "effects-library/pitch/spectral/PitchShift.h"

#include "effects-library/framework/SharedTypes.h"
#include "effects-library/pitch/spectral/TurnWrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

const kvParameterTypeFloat kShiftType(-12.0f, 12.0f, "semi", "%+.2f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Shift", .type = &kShiftType, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == PitchShift::kParameterCount);

constexpr int kOverlap = 4;
constexpr float kRatioGlide = 0.1f;
/// In bins. A partial that moves by more between two frames counts as a new one.
constexpr float kLargestDrift = 0.2f;

/// `partialFrequency`, within reach of the analysis loop.
inline float frequencyOf(float phase, float previousPhase, std::size_t bin) {
    constexpr float kBinsPerRadian = kOverlap / kTwoPi;
    // The expected advance over a hop of a quarter frame is a quarter turn per bin.
    const double lead =
        static_cast<double>(phase) - previousPhase - static_cast<double>(bin) * (std::numbers::pi / 2.0);
    const auto frequency = [&](double wrapped) {
        return static_cast<float>(wrapped * kBinsPerRadian + static_cast<double>(bin));
    };
    // The lead is wrapped a turn at a time, and a turn taken to the nearest count lands within 4e-11 of the same
    // place below 2048 (each of at most 326 steps rounds by 2^-43 or less). Where neither that place nor the frequency
    // lies within 1e-9 of where a turn or the rounding to float would go the other way, both give the same float.
    constexpr double kTurn = 2.0 * std::numbers::pi;
    constexpr double kMargin = 1e-9;
    if (std::abs(lead) < 2048.0) {
        const double turns = lead * (1.0 / kTurn);
        const auto count = static_cast<std::int64_t>(turns < 0.0 ? turns - 0.5 : turns + 0.5);
        const double nearby = lead - static_cast<double>(count) * kTurn;
        if (std::abs(nearby) < std::numbers::pi - kMargin) {
            const double estimate = nearby * kBinsPerRadian + static_cast<double>(bin);
            const float below = static_cast<float>(estimate - kMargin);
            if (below == static_cast<float>(estimate + kMargin))
                return below;
        }
    }
    return frequency(wrapTurns(lead));
}

} // namespace

float partialFrequency(float phase, float previousPhase, std::size_t bin) {
    return frequencyOf(phase, previousPhase, bin);
}

PitchShift::PitchShift(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void PitchShift::prepare() {
    configure(kFrameSize, kOverlap);
    firstFrame = true;
    partials.fill({});
    reapplyParameters();
    ratio.snap();
}

void PitchShift::applyParameter(int /*index*/, float value) {
    // An octave either way, as e to the octaves times ln 2: a power of two of the semitones rounds apart from it.
    constexpr float kLn2 = 0.6931472f;
    ratio.target = std::exp((2.0f * value - 1.0f) * kLn2);
}

void PitchShift::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block))
        return;
    const auto frames = static_cast<std::size_t>(block.frames);
    OverlapFFT::process(block.inLeft, block.outLeft, frames);
    std::copy_n(block.outLeft, frames, block.outRight);
}

void PitchShift::processFrame(Bins bins) {
    analyse(bins);
    ratio.glide(kRatioGlide);
    shiftInto(bins);
    synthesise(bins);
}

void PitchShift::analyse(Bins bins) {
    for (std::size_t bin = 0; bin < partials.size(); ++bin) {
        Partial& partial = partials[bin];
        const float phase = std::arg(bins[bin]);
        const float frequency = frequencyOf(phase, partial.analysisPhase, bin);
        if (firstFrame || std::abs(frequency - partial.frequency) > kLargestDrift)
            partial.synthesisPhase = phase;
        const float re = bins[bin].real();
        const float im = bins[bin].imag();
        partial.magnitude = std::sqrt(re * re + im * im);
        partial.frequency = frequency;
        partial.analysisPhase = phase;
    }
    firstFrame = false;
}

/// Leaves a magnitude in each bin's real part, and a frequency in its imaginary part.
void PitchShift::shiftInto(Bins bins) const {
    std::ranges::fill(bins, 0.0f);
    for (const Partial& partial : std::span(partials).subspan(1)) {
        const float frequency = partial.frequency * ratio.current;
        const int target = truncateTo(frequency + 0.5f, -1, kFrameSize);
        if (target > kFrameSize / 2)
            break;
        if (target < 0)
            continue;
        auto& bin = bins[static_cast<std::size_t>(target)];
        bin = {bin.real() + partial.magnitude, frequency};
    }
}

void PitchShift::synthesise(Bins bins) {
    // A quarter turn per bin of frequency over each hop, in single precision like the phase it moves.
    constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;
    for (std::size_t bin = 1; bin < partials.size(); ++bin)
        phases[bin] = partials[bin].synthesisPhase + kQuarterTurn * bins[bin].imag();
    wrapTurns(std::span(phases).subspan(1));
    for (std::size_t bin = 1; bin < partials.size(); ++bin) {
        partials[bin].synthesisPhase = phases[bin];
        bins[bin] = bins[bin].real() * std::polar(1.0f, phases[bin]);
    }
}

} // namespace Nimb::T7M
