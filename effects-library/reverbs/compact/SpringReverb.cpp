#include "effects-library/reverbs/compact/SpringReverb.h"

#include "effects-library/framework/SharedTypes.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

// Both this and the type of "Low Cut" are only a guide to what is heard.
const kvParameterTypeExp kTimeType(1.0f, 10.0f, "s", "%.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "PreDelay", .name = "Pre Delay", .type = &kCompactPreDelayType, .defaultValue = 0.1f},
    {.id = "RevTime", .name = "Time", .type = &kTimeType, .defaultValue = 0.6f},
    {.id = "LowCut", .name = "Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.5f},
    {.id = "Diffusion", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Width", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == SpringReverb::kParameterCount);

constexpr double kRingSeconds = 0.65;
/// The first reflection from the far end of the spring.
constexpr double kEchoSeconds = 0.038;
constexpr double kDiffuserStartSeconds = 0.29;
constexpr double kLineSeconds = 0.2;
/// The longest diffuser against the longest line, each length against the one before it, and the output taps against
/// the shortest line.
constexpr double kLongestDiffuser = 0.275;
constexpr double kLengthRatio = 0.72;
constexpr double kTapRatio = 0.05;
constexpr float kDampingHz = 2500.0f;
/// The first two lines of the tank are not damped.
constexpr std::size_t kUndampedLines = 2;
constexpr float kMuteSeconds = 0.1f;
constexpr float kMutedGain = 0.0001f;

/// The first reflection comes back at half the level of the signal, and the two enter the chirp at half their sum.
constexpr float kEchoLevel = 0.5f;
constexpr float kChirpInputLevel = 0.5f;
/// The diffused signal's gain into the tank.
constexpr float kTankInputGain = 0.5f;
/// The tank's feedback, from its least at Time 0 to its most at full Time.
constexpr float kLeastDecay = 0.5f;
constexpr float kDecaySpan = 0.4f;
/// Low Cut moves the corner of the lows with its square, and tilts them from four times their level at 0 to none at 1.
constexpr float kLowestBassHz = 100.0f;
constexpr float kBassSpanHz = 1000.0f;
constexpr float kBassTilt = 4.0f;
/// The first two diffusers' coefficient at full Diffusion.
constexpr float kMostEarlyDiffusion = 0.5f;
/// The last two diffusers' coefficient at no Diffusion grows with Time; full Diffusion doubles it.
constexpr float kLeastLateDiffusion = 0.25f;
constexpr float kLateDiffusionPerTime = 0.15f;
/// The wet gain at full Mix with no width; a full width takes 0.035 off it.
constexpr float kFullWetGain = 0.2f;
constexpr float kWetGainPerWidth = 0.035f;

} // namespace

SpringReverb::SpringReverb(kvDSP_Parent* parent, const T7HostInfo* host) : CompactReverb(parent, host) {
    declareParameters(kParameters);
}

bool SpringReverb::handleCommand(int code, const void* /*data*/, int /*size*/) {
    return mixDefault.handleCommand(code, *this);
}

std::optional<kvParameterDescriptor> SpringReverb::getParameterInfo(int index) const {
    return mixDefault.appliedTo(CompactReverb::getParameterInfo(index));
}

void SpringReverb::prepare() {
    layOut();
    chirp.prepare(sampleRate);
    bass = 0.0f;
    reapplyParameters();
    snapOutput();
    snapRamps(bassCoefficient, bassGain, earlyDiffusion, lateDiffusion, decay);
    updatePreDelay();
}

void SpringReverb::layOut() {
    tailLength = static_cast<int>(kRingSeconds * sampleRate);
    ring.resize(tailLength + 1);
    echoFrames = static_cast<int>(kEchoSeconds * sampleRate);
    diffuserBounds[0] = static_cast<int>(kDiffuserStartSeconds * sampleRate);

    const auto longestLine = static_cast<int>(kLineSeconds * sampleRate);
    tank.resize(longestLine + 1);
    const float damping = onePoleCoefficientOverRate(kDampingHz);
    tank.damping = {1.0f, 1.0f, damping, damping};

    double frames = longestLine;
    for (std::size_t stage = 0; stage < FourLineTank::kLines; ++stage, frames *= kLengthRatio) {
        diffuserBounds[stage + 1] = diffuserBounds[stage] + static_cast<int>(kLongestDiffuser * frames);
        tank.delays[stage] = static_cast<int>(frames);
    }
    tapAge = static_cast<int>(kTapRatio * tank.delays.back());
}

void SpringReverb::updatePreDelay() {
    preDelayFrames = static_cast<int>(kCompactPreDelayType.toPlain(getParameter(kPreDelay)) * 0.001f * sampleRate);
}

void SpringReverb::applyParameter(int index, float value) {
    switch (index) {
    case kPreDelay:
        if (preDelayJumps.jumpsTo(value))
            wet.requestChange(kMuteSeconds * sampleRate);
        break;
    case kTime:
        decay.target = kLeastDecay + kDecaySpan * value;
        reapplyParameter(kDiffusion);
        break;
    case kLowCut:
        bassCoefficient.target = onePoleCoefficientOverRate(kBassSpanHz * value * value + kLowestBassHz);
        bassGain.target = kBassTilt * (1.0f - value) * (1.0f - value) - 1.0f;
        break;
    case kDiffusion:
        earlyDiffusion.target = kMostEarlyDiffusion * value;
        lateDiffusion.target = (kLateDiffusionPerTime * getParameter(kTime) + kLeastLateDiffusion) * (value + 1.0f);
        break;
    case kWidth:
        setWidth(value);
        reapplyParameter(kMix);
        break;
    case kMix:
        setMix(value, kFullWetGain - kWetGainPerWidth * getParameter(kWidth));
        break;
    }
}

inline float SpringReverb::chirpInput(const StereoBlock& block, int frame, int newest) const {
    // The ring holds the frames up to `newest`; those after it are still in the block.
    const auto delayed = [&](int age) {
        const int source = frame - age;
        return source <= newest ? ring[newest - source] : entering(block, source);
    };
    return (delayed(preDelayFrames + echoFrames) * kEchoLevel + delayed(preDelayFrames)) * kChirpInputLevel;
}

inline float SpringReverb::tiltBass(float input) {
    bass += (input - bass) * bassCoefficient.current;
    const float output = input + bass * bassGain.current + kAntiDenormal;
    bassCoefficient.next();
    bassGain.next();
    return output;
}

inline float SpringReverb::diffuse(float input) {
    for (std::size_t stage = 0; stage + 1 < diffuserBounds.size(); ++stage) {
        const float coefficient = stage < 2 ? earlyDiffusion.current : lateDiffusion.current;
        input = ring.allpass(diffuserBounds[stage], diffuserBounds[stage + 1], coefficient, input);
    }
    earlyDiffusion.next();
    lateDiffusion.next();
    return input;
}

void SpringReverb::processBlock(const StereoBlock& block) {
    if (canSkip(block))
        return;
    if (wet.takeChange(kMutedGain))
        updatePreDelay();
    beginOutputRamps(block.frames);
    beginRamps(bassCoefficient, bassGain, earlyDiffusion, lateDiffusion, decay);

    // The chirp hears only the pre-delay, which the diffusers further along the ring do not reach within a run of
    // frames. So it takes each run ahead, while the run before it is heard, and convolves the run's samples side by
    // side.
    constexpr auto kRun = static_cast<int>(SpringChirp::kRunFrames);
    if (preDelayFrames >= kRun) {
        // The whole first run reaches back before the block, into the ring as it stands.
        for (int frame = 0; frame < std::min(kRun, block.frames); ++frame) {
            const int age = preDelayFrames - 1 - frame;
            chirp.take((ring[age + echoFrames] * kEchoLevel + ring[age]) * kChirpInputLevel);
        }
    } else {
        for (int frame = 0; frame < std::min(kRun, block.frames); ++frame)
            chirp.take(chirpInput(block, frame, -1));
    }
    for (int first = 0; first < block.frames; first += kRun) {
        chirp.convolve();
        for (int frame = first; frame < std::min(first + kRun, block.frames); ++frame) {
            const Stereo input(block.inLeft[frame], block.inRight[frame]);
            ring.push(entering(block, frame));
            const float chirped = tiltBass(chirp.next());
            tank.process<kUndampedLines>(kTankInputGain * diffuse(chirped), decay.next());
            // Each side takes the chirp and its own early tap, and Width moves it towards the other's.
            const float earlyLeft = tank.tap(0, tapAge);
            const float earlyRight = tank.tap(1, tapAge);
            const float spread = (earlyRight - earlyLeft) * narrowing.next();
            writeMix(block, frame, input, {spread + chirped + earlyLeft, chirped - spread + earlyRight});
            if (frame + kRun < block.frames)
                chirp.take(chirpInput(block, frame + kRun, frame));
        }
    }
    watchOutput(block);
}

} // namespace Nimb::T7M
