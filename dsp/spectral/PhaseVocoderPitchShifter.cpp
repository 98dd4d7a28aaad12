#include "dsp/spectral/PhaseVocoderPitchShifter.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Units.h"

#include <algorithm>
#include <bit>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr std::size_t kMinOversampling = 4;

std::vector<float> makeHannWindow(std::size_t size) {
    std::vector<float> window(size);
    for (std::size_t index = 0; index < size; ++index) {
        window[index] = 0.5f - 0.5f * rootOfUnity(index, size).real();
    }
    return window;
}

/// The window again, scaled so that the overlapping frames add up to unity gain. A frame's first hop has been played
/// by the time it is known, so it takes no part.
std::vector<float> makeSynthesisWindow(const std::vector<float>& window, std::size_t hopSize) {
    std::vector<float> overlapGain(hopSize);
    for (std::size_t index = hopSize; index < window.size(); ++index) {
        overlapGain[index % hopSize] += window[index] * window[index];
    }
    std::vector<float> scaled(window.size());
    for (std::size_t index = hopSize; index < window.size(); ++index) {
        scaled[index] = window[index] / overlapGain[index % hopSize];
    }
    return scaled;
}

/// The natural log of the gain per squared bin of detuning.
constexpr float kDetuningGainPerSquaredBin = 0.4f;

/// A partial moves by whole bins and gets the rest from its phase. Its frames then overlap a little out of step, and
/// this gain makes up for that: 0.87 dB at half a bin.
float detuningCompensation(float remainderBins) {
    return std::exp(kDetuningGainPerSquaredBin * remainderBins * remainderBins);
}

} // namespace

PhaseVocoderPitchShifter::PhaseVocoderPitchShifter(std::size_t frameSize, std::size_t oversampling)
    : fft(frameSize), spectrum(frameSize),
      hopSize(frameSize / std::bit_floor(clampTo(oversampling, kMinOversampling, frameSize))),
      analysisWindow(makeHannWindow(frameSize)), synthesisWindow(makeSynthesisWindow(analysisWindow, hopSize)),
      recentInput(frameSize), pendingOutput(frameSize), frame(frameSize), bins(spectrum.getNumBins()) {}

void PhaseVocoderPitchShifter::process(float factor, std::size_t count, const float* input, float* output) {
    for (std::size_t index = 0; index < count; ++index) {
        recentInput[getLatency() + hopFill] = input[index];
        output[index] = pendingOutput[hopSize + hopFill];
        if (++hopFill == hopSize) {
            hopFill = 0;
            analyse();
            shiftPartials(clampTo(factor, kMinFactor, kMaxFactor));
            synthesise();
        }
    }
}

void PhaseVocoderPitchShifter::analyse() {
    std::ranges::transform(recentInput, analysisWindow, frame.begin(), std::multiplies());
    std::shift_left(recentInput.begin(), recentInput.end(), static_cast<std::ptrdiff_t>(hopSize));
    fft.forward(frame.data(), spectrum);
    for (std::size_t index = 0; index < bins.size(); ++index) {
        Bin& bin = bins[index];
        bin.previousValue = bin.value;
        bin.value = spectrum.getBin(index);
        bin.shifted = 0.0f;
    }
}

/// A partial is a hill of the power spectrum, from one valley to the next.
void PhaseVocoderPitchShifter::shiftPartials(float factor) {
    const auto risesTo = [this](std::size_t index) {
        return std::norm(bins[index].value) > std::norm(bins[index - 1].value);
    };
    for (std::size_t begin = 0; begin < bins.size();) {
        std::size_t end = begin + 1;
        while (end < bins.size() && risesTo(end)) {
            ++end;
        }
        const std::size_t peak = end - 1;
        while (end < bins.size() && !risesTo(end)) {
            ++end;
        }
        shiftPartial(begin, peak, end, factor);
        begin = end;
    }
}

void PhaseVocoderPitchShifter::shiftPartial(std::size_t begin, std::size_t peak, std::size_t end, float factor) {
    const float shiftBins = (factor - 1.0f) * measureFrequency(peak);
    const float turnsPerHop = shiftBins * static_cast<float>(hopSize) / static_cast<float>(fft.getSize());
    const float rotation = std::remainder(bins[peak].rotation + kTwoPi * turnsPerHop, kTwoPi);

    // A move by an odd number of bins would turn the middle of the frame upside down.
    const auto wholeBins = static_cast<std::ptrdiff_t>(std::lround(shiftBins));
    const float sign = wholeBins % 2 == 0 ? 1.0f : -1.0f;
    const float gain = detuningCompensation(shiftBins - static_cast<float>(wholeBins));
    const std::complex<float> change = sign * std::polar(gain, rotation);

    for (std::size_t source = begin; source < end; ++source) {
        bins[source].rotation = rotation;
        const std::ptrdiff_t destination = static_cast<std::ptrdiff_t>(source) + wholeBins;
        if (destination >= 0 && destination < std::ssize(bins)) {
            bins[static_cast<std::size_t>(destination)].shifted += bins[source].value * change;
        }
    }
}

/// In bins, from how far the phase has run ahead of the bin's own frequency since the last frame.
float PhaseVocoderPitchShifter::measureFrequency(std::size_t peak) const {
    const Bin& bin = bins[peak];
    const float turnsPerBin = static_cast<float>(hopSize) / static_cast<float>(fft.getSize());
    const float turns = std::arg(bin.value * std::conj(bin.previousValue)) / kTwoPi;
    const float lead = std::remainder(turns - static_cast<float>(peak) * turnsPerBin, 1.0f);
    return static_cast<float>(peak) + clampTo(lead / turnsPerBin, -1.0f, 1.0f);
}

void PhaseVocoderPitchShifter::synthesise() {
    for (std::size_t index = 0; index < bins.size(); ++index) {
        spectrum.setBin(index, bins[index].shifted);
    }
    fft.inverse(spectrum, frame.data());

    const auto kept = std::shift_left(pendingOutput.begin(), pendingOutput.end(), static_cast<std::ptrdiff_t>(hopSize));
    std::fill(kept, pendingOutput.end(), 0.0f);
    for (std::size_t index = 0; index < frame.size(); ++index) {
        pendingOutput[index] += frame[index] * synthesisWindow[index];
    }
}

} // namespace Mvn
