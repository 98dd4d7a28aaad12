#include "effects-library/eq/ThreeBandEQ.h"

#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/framework/SharedTypes.h"

#include <bit>
#include <cmath>
#include <utility>

namespace Nimb::T7M {
namespace {

const kvParameterTypeCutBoost kGainType(-15.0f, 15.0f);
const kvParameterTypeExp kMidFreqType(40.0f, 16000.0f, "Hz");
const kvParameterTypeQ kQType;
const kvParameterTypeExp kHighFreqType(2000.0f, 20000.0f, "Hz");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "LowGain", .name = "Low Gain", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "LowFreq", .name = "Low Freq", .type = &kvTypeFreqLow, .defaultValue = 0.5f},
    {.id = "MidGain", .name = "Mid Gain", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "MidFreq", .name = "Mid Freq", .type = &kMidFreqType, .defaultValue = 0.5f},
    {.id = "MidQ", .name = "Mid Q", .type = &kQType, .defaultValue = 0.5f},
    {.id = "HighGain", .name = "High Gain", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "HighFreq", .name = "High Freq", .type = &kHighFreqType, .defaultValue = 0.5f},
    {.id = "Output", .type = &kvTypeCutBoost20, .defaultValue = 0.5f},
    {.id = "MonoMode", .type = &kvTypeOnOff, .defaultValue = 0.0f},
};
static_assert(std::size(kParameters) == ThreeBandEQ::kParameterCount);
constexpr int kPrimaryParameters = 8;

constexpr float kInaudibleMidGain = 0.01f;
/// Reached only at very low sample rates. A one-pole filter is unstable from 2 on; there the low shelf takes 1.9.
constexpr float kUnstableLowCoefficient = 2.0f;
constexpr float kFallbackLowCoefficient = 1.9f;
/// The high shelf's frequency law turns its coefficient negative, so that the shelf runs away, above this share of the
/// rate, which only very low sample rates reach. There the coefficient is 0.
constexpr float kHighestHighShelfShare = 1.57f;
constexpr float kMarkerPositions[] = {0.0f, 0.5663f, 0.1f, 0.9677f, 0.6667f, 1.0f};

/// The bands' gains span 15 dB either way, their roots half that; 0.115 is about ln 10 / 20, the nepers in a decibel.
constexpr float kGainRangeDb = 15.0f;
constexpr float kNepersPerDb = 0.115f;
/// The mid band takes its gain itself in one exponential, at twice the nepers of a root.
constexpr float kMidNepersPerDb = 0.23f;
/// The low shelf's coefficient is this many times its frequency as a share of the rate, over the root gain.
constexpr float kLowCoefficientPerFrequency = 13.0f;
/// The mid band's damping from its widest Q down, doubled for a cut.
constexpr float kWidestMidDamping = 1.75f;
constexpr float kMidDampingSpan = 1.7f;
constexpr float kCutDampingScale = 2.0f;
/// While the mid band glides, its damping stays under a bound on the coefficient's room below this limit, so that the
/// pair stays stable on its way.
constexpr float kGlideCoefficientLimit = 1.98f;
/// The output knob spans 20 dB either way in its own exponent: twice about ln 10 nepers per unit, centred on unity.
constexpr float kOutputNepersPerUnit = 4.6052f;
constexpr float kOutputNepersAtZero = 2.3026f;

// Where the drawn curve places each band, as shares of its width.

/// The low corner, the high corner and the mid centre, from the bottom of each frequency control over its span.
constexpr float kLowCornerFrom = 0.1f;
constexpr float kLowCornerSpan = 0.5663f;
constexpr float kHighCornerFrom = 0.5667f;
constexpr float kHighCornerSpan = 0.3333f;
constexpr float kMidCentreFrom = 0.1f;
constexpr float kMidCentreSpan = 0.867f;
/// The mid bell's sharpness, e^-9 at the widest Q and e^-3 at the narrowest.
constexpr float kMidSharpnessSpanLog = 6.0f;
constexpr float kBluntestMidLog = 9.0f;
/// A shelf's drawn skirt reaches a third of the curve's width either side of its corner.
constexpr float kSkirtsPerWidth = 3.0f;

/// The square root of the linear gain that a band's parameter stands for.
float rootGain(float value) {
    return std::exp(kGainRangeDb * kNepersPerDb * (value - 0.5f));
}

/// The share of a shelf's gain that is drawn at a distance from its corner, in curve widths towards the shelf.
float shelfShare(float distance) {
    const float nearness = std::max(1.0f - kSkirtsPerWidth * std::abs(distance), 0.0f);
    const float skirt = 0.5f * nearness * nearness;
    return distance > 0.0f ? 1.0f - skirt : skirt;
}

} // namespace

ThreeBandEQ::ThreeBandEQ(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void ThreeBandEQ::prepare() {
    reapplyParameters();
    withRamps([](auto&... ramps) { snapRamps(ramps...); });
    disarmRamps();
    rampsSettled = true;
    glidedInLastBlock = false;
    state = {};
}

void ThreeBandEQ::applyParameter(int index, float value) {
    if (index != kMonoMode) {
        armRamps();
        rampsSettled = false;
    }
    if (index <= kLowFreq)
        applyLowShelf();
    else if (index <= kMidQ)
        applyMid();
    else if (index <= kHighFreq)
        applyHighShelf();
    else if (index == kOutput)
        outputGain.target = std::exp(kOutputNepersPerUnit * value - kOutputNepersAtZero);
    else
        mono = value >= 0.5f;
}

void ThreeBandEQ::applyLowShelf() {
    const float root = rootGain(getParameter(kLowGain));
    const float frequencyHz = kvTypeFreqLow.toPlain(getParameter(kLowFreq));
    lowGain.target = (root * root - 1.0f) / 2.0f;
    const float coefficient = frequencyHz * kLowCoefficientPerFrequency / (sampleRate * root);
    lowCoefficient.target = coefficient < kUnstableLowCoefficient ? coefficient : kFallbackLowCoefficient;
}

void ThreeBandEQ::applyMid() {
    midGain.target = (std::exp((getParameter(kMidGain) - 0.5f) * kGainRangeDb * kMidNepersPerDb) - 1.0f) / 2.0f;
    midDamping.target =
        (kWidestMidDamping - kMidDampingSpan * getParameter(kMidQ)) * (midGain.target < 0.0f ? kCutDampingScale : 1.0f);
    const float angle = Fendrel::Dsp::kTwoPi * kMidFreqType.toPlain(getParameter(kMidFreq)) / sampleRate;
    midCoefficient.target = chamberlinCoefficient(angle, midDamping.target);
}

void ThreeBandEQ::applyHighShelf() {
    const float root = rootGain(getParameter(kHighGain));
    const float frequency =
        std::min(kHighFreqType.toPlain(getParameter(kHighFreq)) / sampleRate, kHighestHighShelfShare);
    const float warped = 3.14f * frequency - 2.0f * (frequency * frequency);
    highGain.target = (root * root - 1.0f) / 2.0f;
    highCoefficient.target = std::min((0.7f * warped * (1.0f - root) + root) * warped, 1.0f);
}

namespace {

/// Where a value stands in a frame, and its step from one frame to the next while it glides.
struct Glide {
    explicit Glide(const RampedValue& value) : current(value.current), step(value.step) {}

    float current;
    float step;
};

} // namespace

template <bool Gliding>
ThreeBandEQ::Stereo ThreeBandEQ::filterMid(State& state, Stereo input, float coefficient, float damping, float gain) {
    if constexpr (Gliding) {
        // On their way the two can form a pair that is not stable.
        const float room = kGlideCoefficientLimit - coefficient;
        damping = std::min(damping, room + 0.3f * (room * room * room) + 0.15f * (room * room * room * room * room));
    }
    const Stereo feed = (input + state.previousInput) * gain + kAntiDenormal;
    state.midBand += coefficient * ((feed - state.midBand) * damping - state.midLow);
    state.midLow += coefficient * state.midBand;
    return input + state.midBand;
}

ThreeBandEQ::Stereo ThreeBandEQ::filterShelves(State& state, Stereo input, float lowGain, float lowCoefficient,
                                               float highGain, float highCoefficient) {
    const Stereo feed = input + state.previousMid;
    state.previousMid = input;
    state.lowShelf += (feed * lowGain - state.lowShelf) * lowCoefficient;
    state.highShelf += (feed - state.highShelf) * highCoefficient;
    return (input + input - state.highShelf) * highGain + state.lowShelf + input;
}

namespace {

/// Two frames of two channels, as one stereo value for each frame. The upper lanes are 0.
std::pair<Fendrel::Dsp::Stereo, Fendrel::Dsp::Stereo> twoFrames(const float* left, const float* right) {
    const auto pairOf = [](const float* samples) {
        return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(samples));
    };
    const __m128 frames = _mm_unpacklo_ps(pairOf(left), pairOf(right));
    return {std::bit_cast<Fendrel::Dsp::Stereo>(_mm_movelh_ps(frames, _mm_setzero_ps())),
            std::bit_cast<Fendrel::Dsp::Stereo>(_mm_movehl_ps(_mm_setzero_ps(), frames))};
}

/// The left sides of two frames' stereo values, then the right sides.
__m128 sidesOf(Fendrel::Dsp::Stereo first, Fendrel::Dsp::Stereo second) {
    return _mm_unpacklo_ps(std::bit_cast<__m128>(first), std::bit_cast<__m128>(second));
}

void storeLeftSides(__m128 sides, float* to) {
    _mm_storel_pi(reinterpret_cast<__m64*>(to), sides);
}

void storeRightSides(__m128 sides, float* to) {
    _mm_storeh_pi(reinterpret_cast<__m64*>(to), sides);
}

} // namespace

template <bool Gliding, bool MidActive, bool Mono>
void ThreeBandEQ::processFrames(const StereoBlock& block) {
    State filters = state;
    std::array<Glide, 8> glides = withRamps([](const auto&... ramps) { return std::array<Glide, 8>{Glide(ramps)...}; });
    const auto& [lowC, lowG, midC, midG, midD, highC, highG, output] = glides;
    const auto filterFrame = [&](Stereo input) {
        if constexpr (Gliding) {
            for (Glide& value : glides)
                value.current += value.step;
        }
        Stereo filtered = input;
        if constexpr (MidActive)
            filtered = filterMid<Gliding>(filters, input, midC.current, midD.current, midG.current);
        const Stereo result =
            filterShelves(filters, filtered, lowG.current, lowC.current, highG.current, highC.current) * output.current;
        filters.previousInput = input;
        return result;
    };
    const float* inLeft = block.inLeft;
    const float* inRight = Mono ? block.inLeft : block.inRight;
    float* outLeft = block.outLeft;
    float* outRight = block.outRight;
    const int frames = block.frames;
    // Two frames at a time, so that the samples move in pairs. Each frame waits for the last in the filters anyway.
    int frame = 0;
    for (; frame + 2 <= frames; frame += 2) {
        const auto [first, second] = twoFrames(inLeft + frame, inRight + frame);
        const Stereo firstResult = filterFrame(first);
        const __m128 results = sidesOf(firstResult, filterFrame(second));
        storeLeftSides(results, outLeft + frame);
        if constexpr (Mono)
            storeLeftSides(results, outRight + frame);
        else
            storeRightSides(results, outRight + frame);
    }
    if (frame < frames) {
        const Stereo result = filterFrame(Stereo(inLeft[frame], inRight[frame]));
        outLeft[frame] = result.left();
        outRight[frame] = Mono ? result.left() : result.right();
    }
    // In mono the right side's filters stay as they were; they were flushed after the block that last ran them.
    const auto keep = [this](Stereo State::*member, Stereo value) {
        state.*member = Mono ? Stereo(value.left(), (state.*member).right()) : value;
    };
    const auto flushed = [](Stereo value) { return selectIfLess(abs(value), kAntiDenormal, 0.0f, value); };
    keep(&State::previousInput, filters.previousInput);
    keep(&State::previousMid, filters.previousMid);
    // A mid band that is off stays cleared.
    keep(&State::midBand, MidActive ? flushed(filters.midBand) : 0.0f);
    keep(&State::midLow, MidActive ? flushed(filters.midLow) : 0.0f);
    keep(&State::lowShelf, flushed(filters.lowShelf));
    keep(&State::highShelf, flushed(filters.highShelf));
    if constexpr (Gliding) {
        withRamps([&glides](auto&... ramps) {
            int index = 0;
            ((ramps.current = glides[index++].current), ...);
        });
    }
}

void ThreeBandEQ::processBlock(const StereoBlock& block) {
    // The block in which a glide arrives still counts as gliding.
    if (tailHasEnded(block, rampsHoldTail(glidedInLastBlock)))
        return;

    const bool gliding = !rampsSettled && withRamps([this](auto&... ramps) { return beginRamps(ramps...); });
    rampsSettled = !gliding;
    glidedInLastBlock = gliding;
    if (gliding)
        mono ? processFrames<true, true, true>(block) : processFrames<true, true, false>(block);
    else if (std::abs(midGain.current) > kInaudibleMidGain)
        mono ? processFrames<false, true, true>(block) : processFrames<false, true, false>(block);
    else
        mono ? processFrames<false, false, true>(block) : processFrames<false, false, false>(block);
}

bool ThreeBandEQ::handleCommand(int code, const void* data, int size) {
    const auto points = commandArgument<int>(data, size);
    if (code != kCurvePointsCode || !points || *points < 1 || *points > kMaxCurvePoints)
        return false;
    curvePoints = *points;
    return true;
}

void ThreeBandEQ::drawCurve() {
    const auto width = static_cast<float>(curvePoints - 1);
    const float lowCorner = std::trunc((kLowCornerSpan * getParameter(kLowFreq) + kLowCornerFrom) * width);
    const float highCorner = std::trunc((kHighCornerSpan * getParameter(kHighFreq) + kHighCornerFrom) * width);
    const float midCentre = (kMidCentreSpan * getParameter(kMidFreq) + kMidCentreFrom) * width;
    const float midSharpness = std::exp(kMidSharpnessSpanLog * getParameter(kMidQ) - kBluntestMidLog);
    const float lowDb = kGainType.toPlain(getParameter(kLowGain));
    const float highDb = kGainType.toPlain(getParameter(kHighGain));
    const float midDb = std::abs(midGain.target) > kInaudibleMidGain ? kGainType.toPlain(getParameter(kMidGain)) : 0.0f;
    for (int point = 0; point < curvePoints; ++point) {
        const auto position = static_cast<float>(point);
        const float fromCentre = position - midCentre;
        curveDb[point] = lowDb * shelfShare((lowCorner - position) / width) +
                         midDb / (fromCentre * fromCentre * midSharpness + 1.0f) +
                         highDb * shelfShare((position - highCorner) / width);
    }
}

kvData ThreeBandEQ::getData(int code) {
    switch (code) {
    case kCurvePointsCode:
        return kvData::of(curvePoints);
    case kCurveQuery:
        drawCurve();
        return {curveDb.data(), (curvePoints - 1) * static_cast<int>(sizeof(float))};
    case kMarkersQuery:
        std::ranges::transform(kMarkerPositions, markers.begin(), [this](float position) {
            return static_cast<int>(std::lround(position * static_cast<float>(curvePoints - 1)));
        });
        return kvData::of(markers);
    default:
        return {};
    }
}

} // namespace Nimb::T7M
