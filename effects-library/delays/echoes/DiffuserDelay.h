// The two echoes with smeared repeats: a synced one, and its successor with a free time, a low cut, a pan and a width.
// Audio thread.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/delays/echoes/DiffusedLine.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

/// All that the two have in common.
class DiffusedEcho : public T7Effect {
public:
    enum Parameter { kMix, kTime, kFeedback, kHighDamp, kDiffusion, kParameterCount };

    void hostChanged(int flags, double value) override;

protected:
    DiffusedEcho(kvDSP_Parent* parent, const T7HostInfo* host, double lineSeconds)
        : T7Effect(parent, host), lineSeconds(lineSeconds) {}

    void prepare() override;
    void applyParameter(int index, float value) override;
    virtual double timeFrames() const;
    void updateShape();
    /// Answers whether the block is to be rendered.
    bool opens(const StereoBlock& block);
    /// `place` turns the two echoes of a frame into the stereo wet signal. While the line fades, the mix of wet and dry
    /// signal is weighted by `fadingLevels` before it gives way to the input.
    template <typename Placement>
    void render(const StereoBlock& block, Fendrel::Dsp::Stereo fadingLevels, Placement place);

private:
    const double lineSeconds;
    DiffusedLine line;
    float dryGain = 1.0f;
    float wetGain = 0.0f;
};

class DiffuserDelay final : public DiffusedEcho {
public:
    DiffuserDelay(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
};

class DiffusorDelayMKII final : public DiffusedEcho {
public:
    enum OwnParameter { kSync = kDiffusion + 1, kLowCut, kPan, kWidth, kParameterCount };

    DiffusorDelayMKII(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    double timeFrames() const override;

    /// A single pole on each read, with nothing in front of it: the reads reach it exactly as they leave the line.
    struct LowCut {
        Fendrel::Dsp::Stereo process(Fendrel::Dsp::Stereo input) {
            left += (input.left() - left) * coefficient;
            right += (input.right() - right) * coefficient;
            return {input.left() - left, input.right() - right};
        }

        float coefficient = 0.0f;
        float left = 0.0f;
        float right = 0.0f;
    };

    bool synced = true;
    LowCut lowCut;
    float width = 1.0f;
    RampedValue panLeft;
    RampedValue panRight;
};

} // namespace Nimb::T7M
