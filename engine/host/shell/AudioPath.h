// Carries audio from the host's buffers to the engine and back: gains, oversampling, and copies where the engine
// cannot be given the host's own buffers. It is configured while no block runs; a block allocates nothing.
#pragma once

#include "dsp/oversampling/HalfBandDecimator.h"
#include "engine/base/plugin/BlockSizeBuffers.h"
#include "engine/base/threads/Relaxed.h"

#include <algorithm>

namespace Fendrel {

class AudioPath {
public:
    /// Each stage doubles the rate.
    static constexpr int kMaxStages = 4;
    /// Longer blocks are cut, whatever size the host announces.
    static constexpr int kMaxSliceFrames = 1 << 15;

    /// A stretch of the host's block. Either array, and any of its channels, may be null.
    struct Slice {
        float** inputs = nullptr;
        float** outputs = nullptr;
        int start = 0;
        int frames = 0;
    };

    AudioPath(int numInputs, int numOutputs);

    void setBlockSize(int hostFrames);
    /// Takes 0 to `kMaxStages`, and clears the filters.
    void setNumStages(int count);

    // Any thread.
    void setGains(float input, float output);
    int getNumStages() const { return numStages; }
    int getFactor() const { return 1 << numStages; }
    /// In frames of the host.
    int getMaxSliceFrames() const { return maxSliceFrames; }

    // The steps of a slice, in this order. The engine's arrays have at least two entries; only those beyond the number
    // of channels are null.

    /// The engine's inputs, which share no buffer with its outputs; null when the plug-in has none.
    float** takeInputs(const Slice& slice) {
        // Most hosts hand over two channels that need neither oversampling nor gain.
        if (inputBuffers.getNumChannels() == kStereo && numStages == 0 && inputGain == 1.0f && takeHostPair(slice))
            return engineInputs.data();
        return takeEachInput(slice);
    }
    /// The engine's outputs, silent.
    float** clearOutputs(const Slice& slice) {
        // Most hosts hand over two channels, which the engine then writes where they are.
        float** const outputs = slice.outputs;
        if (numStages == 0 && outputBuffers.getNumChannels() == kStereo && outputs != nullptr &&
            outputs[0] != nullptr && outputs[1] != nullptr) {
            engineOutputs[0] = outputs[0] + slice.start;
            engineOutputs[1] = outputs[1] + slice.start;
            std::fill_n(engineOutputs[0], slice.frames, 0.0f);
            std::fill_n(engineOutputs[1], slice.frames, 0.0f);
            return engineOutputs.data();
        }
        return clearEachOutput(slice);
    }
    void deliverOutputs(const Slice& slice) {
        const int stages = numStages;
        const float gain = outputGain;
        // Most products neither oversample nor scale, so their outputs are where the engine left them.
        if (stages > 0 || gain != 1.0f)
            decimateAndScale(slice, stages, gain);
    }

private:
    static constexpr std::array kDecimatorTaps{0.314356238f,   -0.094751589f,    0.0463142134f,
                                               -0.0240881704f, 0.0120250406f,    -0.00543170841f,
                                               0.00207426259f, -0.000572688237f, 5.18944944e-05f};
    using Decimator = Dsp::HalfBandDecimator<float, kDecimatorTaps>;

    static constexpr int kStereo = 2;

    void resizeBuffers();
    float** takeEachInput(const Slice& slice);
    float** clearEachOutput(const Slice& slice);
    /// Hands the engine the host's two channels, when they need neither oversampling nor gain.
    bool takeHostPair(const Slice& slice);
    bool isAlsoOutput(const float* input, const Slice& slice) const;
    void upsample(int channel, const float* input, int frames);
    /// Puts silence in the engine's input for each sample that is not finite or far too loud.
    void keepUsable(int channel, int engineFrames);
    void decimate(int channel, float* output, int frames);
    /// `gain` is the output gain, which oversampling lowers further.
    void decimateAndScale(const Slice& slice, int stages, float gain);

    Relaxed<int> numStages = 0;
    Relaxed<int> maxSliceFrames = 0;
    Relaxed<float> inputGain = 1.0f;
    Relaxed<float> outputGain = 1.0f;

    IBlockSizeBuffers inputBuffers;
    IBlockSizeBuffers outputBuffers;
    std::vector<float*> engineInputs;
    std::vector<float*> engineOutputs;
    /// The last sample of each input, from which the interpolation goes on.
    std::vector<float> previousInputs;
    std::vector<std::array<Decimator, kMaxStages>> decimators;
};

} // namespace Fendrel
