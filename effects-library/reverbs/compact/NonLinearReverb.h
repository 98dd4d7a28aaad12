// The two reverbs that do not decay: a dense burst that stops dead, and one that swells.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/blocks/filters/BandFilter.h"
#include "effects-library/reverbs/MixDefault.h"
#include "effects-library/reverbs/compact/CompactReverb.h"

#include <array>

namespace Nimb::T7M {

class NonLinearReverb final : public CompactReverb {
public:
    enum Parameter {
        kDryDelay,
        kPreDelay,
        kTime,
        kDiffusion,
        kLowCut,
        kHighCut,
        kWidth,
        kShape,
        kMix,
        kParameterCount
    };

    static inline MixDefault mixDefault{kMix};

    NonLinearReverb(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kSendSettingCommand`: fully wet, now and by default.
    bool handleCommand(int code, const void* data, int size) override;
    std::optional<kvParameterDescriptor> getParameterInfo(int index) const override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    int delayFramesOf(const kvParameterType& type, int index) const;
    void layOut();
    struct GatedLayout {
        std::array<int, 11> lengths{};
        int total = 0;
    };
    GatedLayout gatedLayout(float time, int stretch) const;
    void layOutGated(float time);
    void layOutReverse(float time);
    void setSegmentLength(std::size_t segment, int frames);

    template <bool isReverse>
    void render(const StereoBlock& block);
    float filterInput(float input);
    float allpasses(std::size_t first, std::size_t end, float input);
    Stereo gate(float input);
    Stereo swell(float input);

    Ring leftInput;
    Ring rightInput;
    int dryDelayFrames = 0;
    int preDelayFrames = 0;
    float firstLowpass = 0.0f;
    kvBandFilter inputFilter;

    bool reverse = false;
    /// All the segments, end to end. Segment k runs from the age `bounds[k]` to the next.
    Ring ring;
    std::array<int, 18> bounds{};
    std::array<float, 17> coefficients{};
    /// The gate has no losses, so after a new layout it stays shut until silence has filled it.
    int primingFrames = 0;

    JumpDetector preDelayJumps;
    JumpDetector timeJumps;
    JumpDetector shapeJumps;
};

} // namespace Nimb::T7M
