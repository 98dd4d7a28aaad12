// Changes the pitch of one channel and keeps its length. Only construction allocates; it serves one thread at a time.
#pragma once

#include "dsp/spectral/RealFft.h"

namespace Mvn {

/// Each spectral peak moves to its new frequency together with the bins around it, which keeps a partial's level and
/// makes a factor of 1 a plain delay. Nothing in it depends on the sample rate.
class PhaseVocoderPitchShifter {
public:
    static constexpr float kMinFactor = 0.25f;
    static constexpr float kMaxFactor = 4.0f;

    /// Both are powers of two. `oversampling`, the number of frames that overlap, is kept within 4..`frameSize`.
    PhaseVocoderPitchShifter(std::size_t frameSize, std::size_t oversampling);

    /// How many samples the output lags.
    std::size_t getLatency() const { return fft.getSize() - hopSize; }

    /// Multiplies every frequency by `factor`, limited to the range above. The two buffers may be the same.
    void process(float factor, std::size_t count, const float* input, float* output);

private:
    struct Bin {
        std::complex<float> value;
        std::complex<float> previousValue;
        std::complex<float> shifted;
        float rotation = 0.0f; ///< The phase that shifting has added so far to the partial in this bin.
    };

    void analyse();
    void shiftPartials(float factor);
    void shiftPartial(std::size_t begin, std::size_t peak, std::size_t end, float factor);
    float measureFrequency(std::size_t peak) const;
    void synthesise();

    Fendrel::Dsp::RealFft fft;
    Fendrel::Dsp::Spectrum spectrum;
    std::size_t hopSize;
    std::size_t hopFill = 0;
    std::vector<float> analysisWindow;
    std::vector<float> synthesisWindow;
    std::vector<float> recentInput;
    std::vector<float> pendingOutput;
    std::vector<float> frame;
    std::vector<Bin> bins;
};

} // namespace Mvn
