/*
 * Holds the Fourier transforms, the magnitude response and the phase vocoder against results
 * worked out separately. fourierSum evaluates the definition of the transform and is compared
 * within a tolerance, while radix2Model repeats the arithmetic step by step so that Fft can be
 * compared exactly. The vocoder tests go through pitchShifted, which builds a new shifter per
 * call, so no phase carries over between cases.
 */
#include "dsp/spectral/MagnitudeResponse.h"
#include "dsp/spectral/PhaseVocoderPitchShifter.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Fendrel::Dsp {
namespace {

using namespace Testing;

// Sums in double and narrows at the end, so its own rounding stays far below the tolerances. One
// bin costs a pass over the whole signal.
std::complex<float> fourierSum(const Signal& signal, std::size_t bin) {
    std::complex<double> sum;
    for (std::size_t frame = 0; frame < signal.size(); ++frame) {
        const double turns = static_cast<double>(bin * frame) / static_cast<double>(signal.size());
        sum += static_cast<double>(signal[frame]) * std::polar(1.0, -2.0 * std::numbers::pi * turns);
    }
    return std::complex<float>(sum);
}

TEST(RealFft, MatchesTheFourierSumAndInvertsItWithoutAllocating) {
    for (std::size_t size = RealFft::kMinSize; size <= 16384; size *= 2) {
        const Signal input = noise(size);
        Signal restored(size);
        RealFft fft(size);
        Spectrum spectrum(size);
        // The buffers and the transform are built before this, so the count covers the two calls
        // alone.
        const auto roundTrip = [&] {
            fft.forward(input.data(), spectrum);
            fft.inverse(spectrum, restored.data());
        };
        EXPECT_EQ(countAllocations(roundTrip), 0u);
        EXPECT_LT(largestDifference(restored, input), 1e-6f) << size;
        // Each bin is checked up to 512 frames and every 97th above, since the direct sum would
        // take size squared steps for all of them.
        for (std::size_t bin = 0; bin < spectrum.getNumBins(); bin += size <= 512 ? 1 : 97) {
            ASSERT_LT(std::abs(spectrum.getBin(bin) - fourierSum(input, bin)), 1e-4f) << size << ' ' << bin;
        }
    }
}

TEST(RealFft, RefusesSizesThatItCannotTransform) {
    // 16 is a power of two but too small; 33 and 96 are large enough but no powers of two.
    for (const std::size_t size : {0, 16, 33, 96}) {
        // The braces matter: as a statement, RealFft(size) would declare a variable named size
        // instead of passing the size.
        EXPECT_THROW(RealFft{size}, std::invalid_argument) << size;
    }
}

TEST(Fft, TheInverseNormalisesOnlyItsRealPart) {
    constexpr std::size_t kSize = 64;
    const Signal reIn = noise(kSize, 0.25f, 1);
    const Signal imIn = noise(kSize, 0.25f, 2);
    Signal re(kSize);
    Signal im(kSize);
    Fft fft(kSize);
    fft.transform(reIn.data(), imIn.data(), re.data(), im.data(), false);
    // The transform is linear, so a complex input gives the transform of its real part plus i
    // times that of its imaginary part.
    const std::complex<float> expected = fourierSum(reIn, 5) + std::complex(0.0f, 1.0f) * fourierSum(imIn, 5);
    EXPECT_LT(std::abs(std::complex(re[5], im[5]) - expected), 1e-5f);

    // Input and output are the same buffers here, so this also covers working in place. The real
    // part comes back divided by its peak, the imaginary part at its own level.
    fft.transform(re.data(), im.data(), re.data(), im.data(), true);
    EXPECT_NEAR(re[7], reIn[7] / peak(reIn), 1e-6f);
    EXPECT_LT(largestDifference(im, imIn), 1e-6f);

    // The imaginary input may be null. With a real part of silence the peak is 0, and dividing by
    // it would fill the output with NaN.
    fft.transform(Signal(kSize).data(), nullptr, re.data(), im.data(), true);
    EXPECT_EQ(re, Signal(kSize));
}

/// Radix 2, decimation in time: twiddles in double from a recurrence started once per stage, data kept in float.
void radix2Model(Signal& re, Signal& im, bool inverse) {
    const std::size_t size = re.size();
    // Puts the samples in bit-reversed order, with j as the reverse of i. Swapping only when i < j
    // moves each pair once: for size 8 these are 1 with 4 and 3 with 6.
    for (std::size_t i = 0, j = 0; i < size; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // Adds one to j from the top bit down: leading ones are cleared and the next zero is set,
        // so for size 8 j runs 0, 4, 2, 6, 1 and so on.
        std::size_t bit = size / 2;
        for (; (j & bit) != 0; bit /= 2)
            j ^= bit;
        j |= bit;
    }
    // Two pi rounded to float and only then widened. A double constant would give slightly
    // different twiddles and break the exact comparison.
    double delta = inverse ? 6.2831855f : -6.2831855f;
    for (std::size_t blockSize = 2; blockSize <= size; blockSize *= 2) {
        delta /= 2.0;
        const double sm1 = std::sin(-delta);
        const double cm1 = std::cos(-delta);
        for (std::size_t start = 0; start < size; start += blockSize) {
            // Entries 1 and 2 hold the cosine and sine one and two steps before the start, so the
            // first turn of the recurrence yields 1 and 0, the twiddle of angle 0. They are set
            // again for each block.
            double ar[3] = {0.0, cm1, cm1 * cm1 - sm1 * sm1};
            double ai[3] = {0.0, sm1, 2.0 * cm1 * sm1};
            for (std::size_t j = start; j < start + blockSize / 2; ++j) {
                ar[0] = 2.0 * cm1 * ar[1] - ar[2];
                ar[2] = ar[1];
                ar[1] = ar[0];
                ai[0] = 2.0 * cm1 * ai[1] - ai[2];
                ai[2] = ai[1];
                ai[1] = ai[0];
                const std::size_t k = j + blockSize / 2;
                // Products and sums are kept in double and rounded to float when stored. The k
                // entries are written first because they still need the old j entries.
                const double tr = ar[0] * re[k] - ai[0] * im[k];
                const double ti = ar[0] * im[k] + ai[0] * re[k];
                re[k] = static_cast<float>(re[j] - tr);
                im[k] = static_cast<float>(im[j] - ti);
                re[j] = static_cast<float>(re[j] + tr);
                im[j] = static_cast<float>(im[j] + ti);
            }
        }
    }
    if (inverse) {
        for (std::size_t i = 0; i < size; ++i) {
            re[i] *= 1.0f / static_cast<float>(size);
            im[i] *= 1.0f / static_cast<float>(size);
        }
        // Only the real part is brought to a peak of 1. Silence is left alone, as it has no peak
        // to divide by.
        if (const float top = peak(re); top != 0.0f)
            std::ranges::for_each(re, [top](float& value) { value /= top; });
    }
}

TEST(Fft, RunsTheRadix2TransformWithItsRecurrentTwiddlesExactly) {
    for (const std::size_t size : {16, 4096}) {
        for (const bool inverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (inverse ? " inverse" : " forward"));
            Signal expectedRe = noise(size, 0.5f, 3);
            Signal expectedIm = noise(size, 0.5f, 4);
            const Signal reIn = expectedRe;
            const Signal imIn = expectedIm;
            // The model overwrites its arguments, so the inputs were copied beforehand.
            radix2Model(expectedRe, expectedIm, inverse);
            Signal re(size);
            Signal im(size);
            Fft(size).transform(reIn.data(), imIn.data(), re.data(), im.data(), inverse);
            // Equality without a tolerance: a change in the order or precision of the operations
            // in Fft can fail here even if it is more accurate.
            EXPECT_EQ(re, expectedRe);
            EXPECT_EQ(im, expectedIm);
        }
    }
}

TEST(MagnitudeResponse, SamplesTheLevelOfTheFadedImpulse) {
    // Thirteen points over 96000 Hz lie 8000 Hz apart, so the last is at twice the sample rate.
    const auto upToTwiceTheRate = [](float position) { return position * 96000.0f; };
    Signal curve(13);

    // Two equal taps give 2 cos(pi f / rate); the points lie a sixth of the rate apart.
    computeMagnitudeResponse(Signal{1.0f, 1.0f}, curve, 48000.0f, upToTwiceTheRate);
    EXPECT_NEAR(curve[0], decibels(2.0), 1e-3);
    // At 8000 Hz the level is 2 cos(pi / 6), the square root of 3. At 16000 Hz it is 2 cos(pi / 3)
    // = 1, so 0 dB, and at 96000 Hz it is back at 2.
    EXPECT_NEAR(curve[1], decibels(std::sqrt(3.0)), 1e-3);
    EXPECT_NEAR(curve[2], 0.0, 1e-3);
    EXPECT_NEAR(curve[12], decibels(2.0), 1e-3);

    // A single impulse has a flat level, so the curve shows the fade at its position: half after a
    // quarter of the 4096 frames, nothing after half of them, which gives the floor of -150 dB.
    computeMagnitudeResponse(impulse(4096, 1.0f, 1024), curve, 48000.0f, upToTwiceTheRate);
    EXPECT_NEAR(curve[1], decibels(0.5), 1e-3);

    computeMagnitudeResponse(impulse(4096, 1.0f, 2048), curve, 48000.0f, upToTwiceTheRate);
    EXPECT_EQ(curve, constant(13, -150.0f));
}

// Works in place on its own copy of the signal. The split after 77 frames, no multiple of 32,
// shows whether the shifter carries its state across calls of uneven length.
Signal pitchShifted(Signal signal, float factor) {
    constexpr std::size_t kFirstCall = 77;
    Mvn::PhaseVocoderPitchShifter shifter(1024, 32);
    shifter.process(factor, kFirstCall, signal.data(), signal.data());
    shifter.process(factor, signal.size() - kFirstCall, &signal[kFirstCall], &signal[kFirstCall]);
    return signal;
}

// 992 is 1024 - 32, the two sizes that pitchShifted gives the shifter.
TEST(PhaseVocoder, AFactorOfOneIsADelayOf992Frames) {
    Signal delayed = noise(4000);
    delayed.insert(delayed.begin(), 992, 0.0f);
    delayed.resize(4000);
    EXPECT_LT(largestDifference(pitchShifted(noise(4000), 1.0f), delayed), 1e-5f);
}

TEST(PhaseVocoder, MovesAToneAndKeepsItsLevel) {
    // The outer cases show the limits of the factor: 0 acts as 0.25 and 9 as 4.
    const std::pair<float, double> cases[] = {{0.0f, 250.0},  {0.5f, 500.0},  {0.93f, 930.0},
                                              {1.5f, 1500.0}, {2.0f, 2000.0}, {9.0f, 4000.0}};
    for (const auto& [factor, hz] : cases) {
        const Signal output = pitchShifted(sine(8192, 1000.0, 48000.0, 0.5f), factor);
        // The last 4800 frames lie well past the delay and the start of the tone.
        EXPECT_NEAR(toneFrequency(lastFrames(output, 4800), 48000.0), hz, 0.5);
        EXPECT_NEAR(peak(lastFrames(output, 4800)), 0.5, 0.005) << factor;
    }
}

TEST(PhaseVocoder, KeepsTheLevelOfNoiseThatStaysInTheBand) {
    const Signal input = noise(16384);
    // Factors below 1 only, since shifting up would push part of the noise past the top of the
    // band and lose its level.
    for (const float factor : {0.5f, 0.9f}) {
        EXPECT_NEAR(decibels(rms(lastFrames(pitchShifted(input, factor), 12000)) / rms(input)), 0.0, 1.5) << factor;
    }
}

} // namespace
} // namespace Fendrel::Dsp
