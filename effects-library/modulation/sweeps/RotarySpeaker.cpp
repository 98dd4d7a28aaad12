#include "effects-library/modulation/sweeps/RotarySpeaker.h"

#include "effects-library/framework/NumberText.h"
#include "effects-library/modulation/sweeps/SweepParts.h"

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

class kvParameterTypeLoHiBal : public kvParameterTypeFloat {
public:
    kvParameterTypeLoHiBal() : kvParameterTypeFloat(0.0f, 100.0f, "", "%.0f") {}

    std::string getValueText(float value) const override {
        const float high = toPlain(value);
        return printNumber(format, maximum - high) + ':' + printNumber(format, high);
    }
};

enum class Speed { slow, stop, fast };

const kvParameterTypeString kSpeedType("Slow|Stop|Fast");
const kvParameterTypeFloat kSlowType(0.5f, 1.5f, "Hz", "%.1f");
const kvParameterTypeFloat kFastType(3.0f, 9.0f, "Hz", "%.1f");
const kvParameterTypeExp kCrossoverType(400.0f, 1600.0f, "Hz");
const kvParameterTypeLoHiBal kBalanceType;
const kvParameterTypeString kModelType("A|B");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Speed", .type = &kSpeedType, .defaultValue = 1.0f},
    {.id = "Slow", .name = "Slow Speed", .type = &kSlowType, .defaultValue = 0.5f},
    {.id = "Fast", .name = "Fast Speed", .type = &kFastType, .defaultValue = 0.5f},
    {.id = "Xover", .name = "Crossover", .type = &kCrossoverType, .defaultValue = 0.5f},
    {.id = "Balance", .name = "Lo/Hi Balance", .type = &kBalanceType, .defaultValue = 0.5f},
    {.id = "Drive", .name = "Overdrive", .type = &kvTypePercent, .defaultValue = 0.2f},
    {.id = "Width", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Model", .type = &kModelType, .defaultValue = 0.0f},
    {.id = "Chorus", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "FlaDepth", .name = "Fla Mix", .type = &kvTypePercent, .defaultValue = 0.45f},
    {.id = "ChoDepth", .name = "Cho Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == RotarySpeaker::kParameterCount);
constexpr int kPrimaryParameters = 9;

constexpr int kTickFrames = 16;
constexpr double kLineSeconds = 0.05;
constexpr float kHornLevel = 0.333f;
constexpr float kBalanceGlide = 0.01f;
constexpr float kDrumGainGlide = 0.002f;

/// The horn's level towards a microphone, once round. A turn of the horn has as many units of phase as this has steps.
constexpr int kHornUnits = 16;
constexpr float kDirectivity[kHornUnits + 1] = {0.31f, 0.28f, 0.32f, 0.13f, 0.05f, 0.24f, 0.5f,  0.77f, 0.97f,
                                                0.67f, 0.33f, 0.28f, 0.21f, 0.28f, 0.16f, 0.38f, 0.31f};
constexpr int kUnitsBetweenMicrophones = 5;
constexpr float kHornParkedPhase = 2.2f;
constexpr float kDrumParkedPhase = 0.33f;

/// A microphone hears the horn at least this much, however it points, and this much more facing it.
constexpr float kHornLevelFloor = 0.2f;
constexpr float kHornLevelSwing = 1.5f;
/// The right microphone stands further from the horn than the left one.
constexpr float kRightDelayScale = 1.25f;
/// The drum's level at each microphone swings above a floor, the two a quarter turn apart; the balance takes the
/// swing away as it moves towards the horn.
constexpr float kDrumSwing = 0.7f;
constexpr float kDrumLevelFloor = 0.05f;
constexpr float kDrumMicrophonesApart = 0.25f;

/// How fast the rotors spin up and slow down, as speed per tick times the square of the sample rate. The horn is
/// far lighter than the drum.
constexpr float kHornAcceleration = 22000.0f;
constexpr float kDrumAcceleration = 300.0f;
/// The speed controls scale the rotors' rates from half to one and a half times.
constexpr float kLeastSpeedFactor = 0.5f;

/// Turns per second with the speed's control in the middle.
struct RotorRates {
    float horn = 0.0f;
    float drum = 0.0f;
};
constexpr RotorRates kSlowRates{0.85f, 1.42f};
constexpr RotorRates kFastRates{6.52f, 5.77f};

/// The body has coefficients for 44.1 and 48 kHz. Above this rate it runs at a half or a quarter of the rate, with
/// twice or four times the state sets.
constexpr float kHighestBodyRate = 64000.0f;
constexpr float kLowestBodyRateFor48kHz = 46000.0f;
constexpr int kBodyStateSets = 3;

/// The horn of model B, as a lattice filter at a third of the sample rate.
constexpr int kBodyOrder = 20;
struct HornBody {
    float gain;
    float reflections[kBodyOrder];
};
constexpr HornBody kBodyAt48kHz{0.4028f,
                                {-0.470516f, 0.273727f, 0.270388f,  0.210434f, 0.149565f, 0.047009f,  0.272814f,
                                 0.213043f,  0.108029f, 0.314345f,  0.127739f, 0.153639f, -0.043008f, 0.209059f,
                                 0.216511f,  0.004638f, -0.030756f, 0.149969f, 0.039422f, 0.152509f}};
constexpr HornBody kBodyAt44kHz{0.3556f, {-0.486413f, 0.418845f, 0.190945f, 0.295647f, 0.014368f,  0.232066f, 0.268487f,
                                          0.156058f,  0.275748f, 0.212702f, 0.108999f, 0.026464f,  0.236691f, 0.23234f,
                                          -0.0814f,   0.179234f, 0.069965f, 0.258535f, -0.078043f, 0.236505f}};

float directivityAt(float phase, int unitsLater) {
    const auto unit = static_cast<int>(phase);
    const int index = (unit + kHornUnits + unitsLater) % kHornUnits;
    return blend(kDirectivity[index], kDirectivity[index + 1], phase - static_cast<float>(unit));
}

/// The most of its way that something settling covers in one block, however long the block.
constexpr float kMostSettlingShare = 0.1f;

/// The share of its way that something which settles in about a second covers in a block.
float settlingShare(int frames, float sampleRate) {
    return std::min(static_cast<float>(frames) / sampleRate, kMostSettlingShare);
}

// The filters' corners, in radians per second.

/// Model A's bass resonance and the smoothing after it.
constexpr float kBassRadians = 20000.0f;
constexpr float kBassSmoothingRadians = 1200.0f;
/// The crossover's corner is e^8.7 at the bottom of its control, and its control spans ln 4 (two octaves) above that.
constexpr float kCrossoverLowestLog = 8.7f;
constexpr float kCrossoverSpanLog = 1.386f;
/// The drum's split runs at a third of the crossover's corner.
constexpr float kSplitShare = 0.33f;
/// The overdrive's added harmonics are low-passed from this corner at no drive, higher with more.
constexpr float kDriveSmoothingLeastRadians = 3160.0f;
constexpr float kDriveSmoothingSpanRadians = 5000.0f;
/// Keep the filters stable at low sample rates. Each filter runs away where its slowest pole reaches -1, and near that
/// edge its ringing at the Nyquist frequency goes on building up over hundreds of thousands of frames. A one-pole
/// filter stops building up once its pole lies a ten-thousandth inside the unit circle; model A's bass resonance feeds
/// its horn, both held at low rates, and the two together stop once their poles lie five ten-thousandths inside.
constexpr double kSlowestSmootherPole = 0.9999;
constexpr double kSlowestResonancePole = 0.9995;

/// A one-pole filter's pole is 1 - c.
constexpr float kMostSmootherCoefficient = static_cast<float>(1.0 + kSlowestSmootherPole);

/// A resonance whose band state takes d times itself, its low state and its input, each times c, and whose low state
/// then takes c times the band: its slowest pole is -p where p c * c + d (1 + p) c = (1 + p)^2. With the pole at -1
/// that is c * c + 2 d c = 4, from 1.4881 at the horn's largest damping, 0.6, to 1.7656 at its smallest, 0.25, and
/// sqrt(5) - 1 for the bass resonance, whose damping is 1.
float mostResonanceCoefficient(double damping) {
    const double p = kSlowestResonancePole;
    return static_cast<float>((1.0 + p) * (std::sqrt(damping * damping + 4.0 * p) - damping) / (2.0 * p));
}

/// The overdrive's gain at full drive; its share in the output bends down to a half there.
constexpr float kMostDrive = 8.0f;
constexpr float kDriveMixBend = 0.5f;
/// The input's two channels, summed and doubled, go to the rotors.
constexpr float kInputGain = 2.0f;

/// Width 0 gives both outputs the mean of the microphones; full width spreads them a little wider than they stand.
constexpr float kNarrowingAtNoWidth = 0.5f;
constexpr float kNarrowingPerWidth = 0.65f;
/// The Doppler shift's reach at full Chorus, about 60 frames at 44.1 kHz.
constexpr float kMostDopplerSeconds = 0.00136f;
/// The model A horn's damping at Fla Mix 0, and what a full Fla Mix takes off it.
constexpr float kMostHornDamping = 0.6f;
constexpr float kHornDampingSpan = 0.35f;
/// The left microphone's shortest delay (and a frame more), before the Doppler reach is added.
constexpr float kShortestDelaySeconds = 0.0004f;

} // namespace

void RotarySpeaker::Rotor::tick(float unitsPerTurn, bool wrapAtTurn) {
    speed += targetSpeed > speed ? acceleration : -acceleration;
    phase += speed;
    if (wrapAtTurn ? phase >= unitsPerTurn : phase > unitsPerTurn)
        phase -= unitsPerTurn;
}

void RotarySpeaker::Microphone::steer(float delayFrames, float targetLevel) {
    head.steer(delayFrames - head.fraction - static_cast<float>(head.whole), kTickFrames);
    levelStep = (targetLevel - level) / kTickFrames;
}

inline float RotarySpeaker::Microphone::play(const Ring& line) {
    const float newer = line[head.whole];
    const float sound = newer + (line[head.whole + 1] - newer) * head.fraction;
    head.move(line.length());
    return sound;
}

RotarySpeaker::RotarySpeaker(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void RotarySpeaker::prepare() {
    configureHornBody();
    horn = {.acceleration = kHornAcceleration / (sampleRate * sampleRate)};
    drum = {.acceleration = kDrumAcceleration / (sampleRate * sampleRate)};
    tickCountdown = 1;
    startupBlocks = 2;
    distortion = bassSmooth = 0.0f;
    bass = crossover = hornFilter = {};
    bassCoefficient = filterCoefficient(kBassRadians, mostResonanceCoefficient(1.0));
    bassSmoothCoefficient = filterCoefficient(kBassSmoothingRadians, kMostSmootherCoefficient);
    line.resize(static_cast<int>(kLineSeconds * sampleRate));
    left = right = Microphone();
    baseDelay = kShortestDelaySeconds * sampleRate + 1.0f;
    reapplyParameters();
    snapRamps(mix, drive, driveMix, balance);
}

void RotarySpeaker::configureHornBody() {
    float baseRate = sampleRate;
    int stateSets = kBodyStateSets;
    for (; baseRate > kHighestBodyRate; baseRate *= 0.5f)
        stateSets *= 2;
    const HornBody& body = baseRate > kLowestBodyRateFor48kHz ? kBodyAt48kHz : kBodyAt44kHz;
    hornBody.configure(body.reflections, kBodyOrder, &body.gain, stateSets);
    hornBody.clear();
}

float RotarySpeaker::filterCoefficient(float radiansPerSecond, float largest) const {
    return std::min(radiansPerSecond / sampleRate, largest);
}

void RotarySpeaker::applyParameter(int index, float value) {
    switch (index) {
    case kSpeed:
    case kSlow:
    case kFast:
        updateSpeeds();
        break;
    case kXover:
        crossoverCorner = std::exp(kCrossoverSpanLog * value + kCrossoverLowestLog);
        limitCrossover();
        break;
    case kBalance:
        balance.target = value + kAntiDenormal;
        break;
    case kDrive:
        drive.target = kMostDrive * value;
        driveMix.target = value - kDriveMixBend * value * value;
        driveSmoothing = filterCoefficient(kDriveSmoothingSpanRadians * (value * value) + kDriveSmoothingLeastRadians,
                                           kMostSmootherCoefficient);
        break;
    case kWidth:
        narrowing = kNarrowingAtNoWidth - kNarrowingPerWidth * value;
        break;
    case kMix:
        mix.target = value;
        break;
    case kModel:
        modelB = value >= 0.5f;
        limitCrossover();
        break;
    case kChorus:
        dopplerFrames = kMostDopplerSeconds * sampleRate * value;
        break;
    case kFlaDepth:
        hornDamping = kMostHornDamping - kHornDampingSpan * value;
        limitCrossover();
        break;
    }
}

/// The crossover also tunes the horn's filter, whose edge depends on the model and, in model A, on the damping.
void RotarySpeaker::limitCrossover() {
    crossoverCoefficient =
        filterCoefficient(crossoverCorner, modelB ? kMostSmootherCoefficient : mostResonanceCoefficient(hornDamping));
}

void RotarySpeaker::updateSpeeds() {
    const auto speed = static_cast<Speed>(kSpeedType.toStep(getParameter(kSpeed)));
    const RotorRates rates = speed == Speed::slow ? kSlowRates : speed == Speed::fast ? kFastRates : RotorRates{};
    const float perFrame = (getParameter(speed == Speed::slow ? kSlow : kFast) + kLeastSpeedFactor) / sampleRate;
    horn.targetSpeed = rates.horn * kHornUnits * kTickFrames * perFrame;
    drum.targetSpeed = rates.drum * kTickFrames * perFrame;
}

void RotarySpeaker::updateFeeds() {
    flangerFeed = kHornLevel * balance.current * getParameter(kFlaDepth);
    chorusFeed = kHornLevel * balance.current * getParameter(kChoDepth);
}

void RotarySpeaker::startAndPark(int frames) {
    const bool stopped = horn.targetSpeed == 0.0f;
    if (startupBlocks > 0) {
        --startupBlocks;
        horn.speed = horn.targetSpeed;
        drum.speed = drum.targetSpeed;
        if (stopped) {
            horn.phase = kHornParkedPhase;
            drum.phase = kDrumParkedPhase;
        }
    }
    if (stopped) {
        // A horn that is past its place finishes the turn.
        constexpr float kMargin = 0.1f;
        const float goal = horn.phase > kHornParkedPhase + kMargin ? kHornUnits + kMargin : kHornParkedPhase;
        const float share = settlingShare(frames, sampleRate);
        horn.phase = blend(horn.phase, goal, share);
        drum.phase = blend(drum.phase, kDrumParkedPhase, share);
    }
}

void RotarySpeaker::tick() {
    tickCountdown = kTickFrames;
    horn.tick(kHornUnits, true);
    const float hornLevel = kHornLevel * balance.current;
    const auto listen = [this, hornLevel](Microphone& microphone, float directivity, float shortestDelay) {
        microphone.steer(dopplerFrames * directivity + shortestDelay,
                         (kHornLevelSwing * directivity + kHornLevelFloor) * hornLevel);
    };
    listen(left, directivityAt(horn.phase, 0), baseDelay);
    listen(right, directivityAt(horn.phase, kUnitsBetweenMicrophones), kRightDelayScale * baseDelay);

    drum.tick(1.0f, false);
    const float hornShare = 1.0f - balance.glide(kBalanceGlide);
    left.drumGain.target =
        kDrumSwing * halfTriangle(wrapCycle(drum.phase + kDrumMicrophonesApart)) * hornShare + kDrumLevelFloor;
    right.drumGain.target = kDrumSwing * halfTriangle(drum.phase) * hornShare + kDrumLevelFloor;
    updateFeeds();
}

/// Only what the clipper adds is low-passed, so the clean signal keeps its treble.
inline float RotarySpeaker::overdrive(float input) {
    distortion += (softClipAtTwo(drive.next() * input) - input - distortion + kAntiDenormal) * driveSmoothing;
    const float output = input + distortion * driveMix.current;
    driveMix.next();
    return output;
}

inline float RotarySpeaker::shapeBass(float input) {
    bass.band -= (bass.low + input + bass.band + kAntiDenormal) * bassCoefficient;
    bass.low += bass.band * bassCoefficient;
    bassSmooth += (bass.low - bassSmooth) * bassSmoothCoefficient;
    return bassSmooth + bass.low;
}

/// The drum's share is left in `crossover.low`.
inline float RotarySpeaker::splitOffTreble(float input) {
    const float coefficient = kSplitShare * crossoverCoefficient;
    const float treble = input - crossover.band - crossover.low;
    crossover.band += treble * coefficient;
    crossover.low += crossover.band * coefficient;
    return treble;
}

inline float RotarySpeaker::colourHorn(float treble) {
    if (modelB) {
        const float previous = hornFilter.band;
        hornFilter.band += (treble + kAntiDenormal - previous) * crossoverCoefficient;
        return hornBody.tick(previous + hornFilter.band);
    }
    hornFilter.band -= (hornDamping * hornFilter.band + treble + hornFilter.low + kAntiDenormal) * crossoverCoefficient;
    hornFilter.low += hornFilter.band * crossoverCoefficient;
    return hornFilter.band;
}

void RotarySpeaker::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        horn.speed = blend(horn.speed, horn.targetSpeed, settlingShare(block.frames, sampleRate));
        horn.phase =
            std::fmod(horn.phase + static_cast<float>(block.frames) / kTickFrames * horn.speed, float{kHornUnits});
        snapRamps(mix, drive, driveMix, balance);
        return;
    }

    updateFeeds();
    beginRamps(mix, drive, driveMix);
    startAndPark(block.frames);
    for (int frame = 0; frame < block.frames; ++frame) {
        if (--tickCountdown == 0)
            tick();
        const float inLeft = block.inLeft[frame];
        const float inRight = block.inRight[frame];
        const float driven = overdrive(kInputGain * (inLeft + inRight));
        const float hornSignal = colourHorn(splitOffTreble(modelB ? driven : shapeBass(driven)));
        line.push(hornSignal);

        const float leftTap = left.play(line);
        const float rightTap = right.play(line);
        const float leftDrum = crossover.low * left.drumGain.glide(kDrumGainGlide);
        const float rightDrum = crossover.low * right.drumGain.glide(kDrumGainGlide);
        const float wetLeft = (hornSignal * chorusFeed + leftTap) * left.level + leftDrum + rightTap * flangerFeed;
        const float wetRight = (rightTap + hornSignal * chorusFeed) * right.level + rightDrum + leftTap * flangerFeed;
        left.level += left.levelStep;
        right.level += right.levelStep;

        const float crossFeed = (wetRight - wetLeft) * narrowing;
        mix.next();
        block.outLeft[frame] = blend(inLeft, wetLeft + crossFeed, mix.current);
        block.outRight[frame] = blend(inRight, wetRight - crossFeed, mix.current);
        left.head.age(line.length());
        right.head.age(line.length());
    }
}

} // namespace Nimb::T7M
