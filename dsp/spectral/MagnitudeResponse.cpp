/*
 * Takes one FFT of the impulse and reads each curve point between two neighbouring bins; the
 * fading variant only prepares a shortened copy and a mapping from notes to bins, then hands both
 * to the plain one.
 */
#include "dsp/spectral/MagnitudeResponse.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "dsp/spectral/Fft.h"

#include <algorithm>

namespace Fendrel::Dsp {

void computeSpectrumCurve(std::span<const float> impulse, std::span<float> curveDb,
                          const std::function<float(std::size_t)>& pointToBin) {
    std::vector<float> re(impulse.begin(), impulse.end());
    re.resize(kResponseFftSize);
    std::vector<float> im(kResponseFftSize);
    Fft(kResponseFftSize).transform(re.data(), nullptr, re.data(), im.data(), false);
    const auto levelDb = [&](float bin) {
        return linearToDb(std::hypot(clampedEntry(re, bin), clampedEntry(im, bin)));
    };

    constexpr float kNumBins = kResponseFftSize;
    for (std::size_t point = 0; point < curveDb.size(); ++point) {
        const float position = clampTo(pointToBin(point), 0.0f, kNumBins - 1.0f);
        const float bin = std::floor(position);
        // Blends decibels, not magnitudes: position 10.25 lies a quarter of the way from bin 10 to
        // bin 11.
        curveDb[point] = blend(levelDb(bin), levelDb(bin + 1.0f), position - bin);
    }
}

void computeMagnitudeResponse(std::span<const float> impulse, std::span<float> curveDb, float sampleRate,
                              const std::function<float(float)>& noteToHz) {
    std::vector<float> faded(std::min(impulse.size(), kResponseFftSize / 2));
    for (std::size_t frame = 0; frame < faded.size(); ++frame) {
        // The squared cosine falls from 1 at frame 0 through 0.5 at frame 1024 towards 0 at 2048,
        // so a cut tail leaves no step.
        const float cosine = std::cos(static_cast<float>(frame) * (kPi / kResponseFftSize));
        faded[frame] = impulse[frame] * cosine * cosine;
    }
    // At least 1, so that a single point asks for position 0 instead of dividing zero by zero.
    const float lastPoint = std::max(static_cast<float>(curveDb.size()) - 1.0f, 1.0f);
    constexpr float kNumBins = kResponseFftSize;
    computeSpectrumCurve(faded, curveDb, [&](std::size_t point) {
        // At a rate of 48000, 1000 Hz lands on bin 85.33.
        return noteToHz(static_cast<float>(point) / lastPoint) * kNumBins / sampleRate;
    });
}

} // namespace Fendrel::Dsp
