// A short-time Fourier transform and its inverse, around a derived class that edits each spectrum. The output lags by
// one frame. Audio thread; only `configure` with a new size allocates.
#pragma once

#include "dsp/spectral/Fft.h"

#include <array>
#include <optional>

namespace Nimb::T7M {

/// The window of a frame of `size` points at `index`, both before the forward and after the inverse transform: a raised
/// cosine, scaled by 0.7071 / sqrt(`size`).
float overlapWindow(std::size_t index, std::size_t size);

class OverlapFFT {
public:
    static constexpr int kMaxOverlap = 4;

    virtual ~OverlapFFT() = default;

    /// Starts from silence with `overlap` frames of `size` samples, a power of two.
    void configure(int size, int overlap);

    float process(float input) {
        float output = 0.0f;
        for (Frame& frame : activeFrames()) {
            const float weight = window[frame.position];
            output += weight * frame.samples[frame.position];
            frame.samples[frame.position] = weight * input;
            if (++frame.position == window.size())
                transform(frame);
        }
        return output;
    }

    /// `process` for each of `count` samples in turn. `output` may be `input`.
    void process(const float* input, float* output, std::size_t count);

    /// Before the inverse transform, the bins of the lower half are turned by `phaseAmount` times their entry in the
    /// table. The table and `phaseLowest`, up to which nothing is turned, count two to a bin.
    std::span<const float> phaseTable;
    float phaseAmount = 0.0f;
    int phaseLowest = 0;

protected:
    using Bins = std::span<std::complex<float>>;

    /// Gets all bins, the mirrored half too. Neither transform scales, and the real part of the inverse is played.
    virtual void processFrame(Bins bins) = 0;

private:
    /// Its last result plays out while it fills again.
    struct Frame {
        std::vector<float> samples;
        std::size_t position = 0;
    };

    std::span<Frame> activeFrames() { return {frames.data(), frameCount}; }
    void transform(Frame& frame);
    void rotatePhases();

    std::optional<Fendrel::Dsp::Fft> fft;
    std::vector<float> window;
    std::vector<std::complex<float>> spectrum;
    std::array<Frame, kMaxOverlap> frames;
    std::size_t frameCount = 0;
};

} // namespace Nimb::T7M
