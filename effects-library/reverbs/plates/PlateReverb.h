// What the plate reverbs have in common: the network, its parameters and the mix. Each adds its own pitch layer and
// output law.
#pragma once

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/T7Effect.h"
#include "effects-library/reverbs/plates/Plate.h"

#include <algorithm>
#include <array>

namespace Nimb::T7M {

class PlateReverb : public T7Effect {
public:
    /// Every plate's table starts with these.
    enum NetworkParameter {
        kPreDelay,
        kPreLowCut,
        kPreHighCut,
        kDiffusion,
        kDecay,
        kDampingLowCut,
        kDampingHighCut,
        kNetworkParameterCount
    };

protected:
    struct OutputLaw {
        /// How much of each channel's taps the other one gets.
        float crossFeed;
        float gain;
    };

    /// The frames whose input stages run ahead of their tank.
    static constexpr int kBatchFrames = 64;
    /// The gain that brings the sum of the taps near the level of the input.
    static constexpr float kTapGain = 0.25f;
    static constexpr auto kUnshaped = [](float sample) { return sample; };

    /// `firstOutputRow` is where `kPlateOutputRows` stand in the table.
    PlateReverb(kvDSP_Parent* parent, const T7HostInfo* host, int firstOutputRow)
        : T7Effect(parent, host), firstOutputRow(firstOutputRow) {}

    void prepare() override;
    void applyParameter(int index, float value) override;

    /// A whole block. `shapeInput` works on the pre-delayed input, and `shapeFeedback` inside the tank. The input
    /// stages run at most `batchFrames` ahead of the tank: shapers whose order among themselves matters ask for 1.
    template <typename InputShaper, typename FeedbackShaper>
    void render(const StereoBlock& block, OutputLaw law, const InputShaper& shapeInput,
                const FeedbackShaper& shapeFeedback, int batchFrames = kBatchFrames) {
        using Fendrel::Dsp::Stereo;
        if (!beginBlock(block))
            return;
        // Copies, like the plate's state in `run`, can stay in registers while the ring is written.
        Plate::Run run(plate);
        RampedValue depthNow = depth;
        RampedValue mixNow = mix;
        for (int first = 0; first < block.frames;) {
            const int frames = run.beginBatch(std::min(block.frames - first, batchFrames));
            std::array<float, kBatchFrames> diffused;
            for (int frame = first; frame < first + frames; ++frame) {
                run.nextFrame();
                const float delayed = run.preDelay(0.5f * (block.inLeft[frame] + block.inRight[frame]));
                diffused[frame - first] = run.diffuse(shapeInput(delayed));
            }
            run.rewind(frames);
            for (int frame = first; frame < first + frames; ++frame) {
                run.nextFrame();
                run.runTank(diffused[frame - first], depthNow.next(), shapeFeedback);
                const Stereo input(block.inLeft[frame], block.inRight[frame]);
                const Stereo taps = run.readTaps();
                const Stereo wet = (taps + law.crossFeed * taps.swapped()) * law.gain;
                const Stereo output = Fendrel::Dsp::blend(input, wet, mixNow.next());
                block.outLeft[frame] = output.left();
                block.outRight[frame] = output.right();
            }
            first += frames;
        }
        run.finish();
        depth = depthNow;
        mix = mixNow;
        watchOutput(block);
    }

private:
    /// Answers whether the block must be rendered.
    bool beginBlock(const StereoBlock& block);

    const int firstOutputRow;
    Plate plate;
    RampedValue depth;
    RampedValue mix;
    /// Whether the last block rendered ramped. It holds an ended tail for the next block, also when the ramps arrived
    /// during the last one.
    bool rampedInLastBlock = false;
};

} // namespace Nimb::T7M
