// The FFT beside FFTW's, and the blocks that are built on it.
#include "dsp/convolution/TwoStageConvolver.h"
#include "dsp/maths/Random.h"
#include "dsp/spectral/PhaseVocoderPitchShifter.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <memory>

namespace {

using namespace Fendrel::Dsp;

// Times the project's real FFT and FFTW at the same two sizes, then a convolver and a pitch
// shifter that each take one second of noise per iteration. Buffers, plans and the first forward
// transform are made ahead of each state loop, so only the repeated call is measured. The
// convolver and the shifter live through all iterations of a run and hear the same second again
// and again.
constexpr std::size_t kSampleRate = 48000;

std::vector<float> makeNoise(std::size_t frames) {
    std::vector<float> samples(frames);
    // The generator lives inside the lambda, which is mutable so that its state can advance from
    // one sample to the next.
    std::ranges::generate(samples, [random = Random()]() mutable { return random.bipolar(); });
    return samples;
}

void realFftForward(benchmark::State& state) {
    const std::vector<float> samples = makeNoise(state.range(0));
    RealFft fft(samples.size());
    Spectrum spectrum(samples.size());
    for (auto _ : state) {
        fft.forward(samples.data(), spectrum);
    }
}

void realFftInverse(benchmark::State& state) {
    std::vector<float> samples = makeNoise(state.range(0));
    RealFft fft(samples.size());
    Spectrum spectrum(samples.size());
    // Gives the inverse a spectrum that belongs to a real signal. The samples then serve as its
    // output, so the noise is overwritten in the first iteration.
    fft.forward(samples.data(), spectrum);
    for (auto _ : state) {
        fft.inverse(spectrum, samples.data());
    }
}

/// FFTW gets a measured plan and aligned buffers. Its inverse may overwrite the input, so both run on silence.
template <bool Inverse>
void fftw(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    // The spectrum of a real signal is symmetric, so FFTW stores just this half: 256 samples give
    // 129 bins.
    const int numBins = size / 2 + 1;
    const std::unique_ptr<float, decltype(&fftwf_free)> samples(fftwf_alloc_real(size), fftwf_free);
    const std::unique_ptr<fftwf_complex, decltype(&fftwf_free)> bins(fftwf_alloc_complex(numBins), fftwf_free);
    const fftwf_plan plan = Inverse ? fftwf_plan_dft_c2r_1d(size, bins.get(), samples.get(), FFTW_MEASURE)
                                    : fftwf_plan_dft_r2c_1d(size, samples.get(), bins.get(), FFTW_MEASURE);
    // Planning with FFTW_MEASURE overwrites both arrays, so they can be filled only after the plan
    // exists.
    std::fill_n(samples.get(), size, 0.0f);
    // A bin is an array of two floats, so 129 bins are filled as 258 floats.
    std::fill_n(*bins, 2 * numBins, 0.0f);
    for (auto _ : state) {
        fftwf_execute(plan);
    }
    fftwf_destroy_plan(plan);
}

/// One second of one channel through an impulse of three seconds.
void twoStageConvolver(benchmark::State& state) {
    const std::vector<float> impulse = makeNoise(3 * kSampleRate);
    const std::vector<float> input = makeNoise(kSampleRate);
    std::vector<float> output(kSampleRate);
    mvnconv::TwoStageConvolver<mvnconv::UniformConvolver> convolver;
    convolver.init(128, 8192, impulse.data(), impulse.size());
    for (auto _ : state) {
        convolver.process(input.data(), output.data(), output.size());
    }
}

/// One second of one channel.
void phaseVocoder(benchmark::State& state) {
    const std::vector<float> input = makeNoise(kSampleRate);
    std::vector<float> output(kSampleRate);
    Mvn::PhaseVocoderPitchShifter shifter(1024, 32);
    for (auto _ : state) {
        shifter.process(1.5f, output.size(), input.data(), output.data());
    }
}

BENCHMARK(realFftForward)->Arg(256)->Arg(16384);
BENCHMARK(fftw<false>)->Name("fftwForward")->Arg(256)->Arg(16384);
BENCHMARK(realFftInverse)->Arg(256)->Arg(16384);
BENCHMARK(fftw<true>)->Name("fftwInverse")->Arg(256)->Arg(16384);
BENCHMARK(twoStageConvolver)->Unit(benchmark::kMillisecond);
BENCHMARK(phaseVocoder)->Unit(benchmark::kMillisecond);

} // namespace
