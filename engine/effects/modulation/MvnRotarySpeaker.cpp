#include "engine/effects/modulation/MvnRotarySpeaker.h"

#include "dsp/delay/StereoDelayLine.h"
#include "dsp/filters/TptSvf.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/modules/core/StereoLoop.h"

#include <fmt/format.h>

#include <cmath>
#include <span>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

/// Longer than any delay that a rotor asks for.
constexpr float kRotorLineMs = 30.0f;
/// The nearest float to 1/60: speeds are in turns a minute.
constexpr float kMinutesPerSecond = 0.016666668f;
/// The cabinet's fixed reflections: 40 ms on the left, 35 ms on the right.
constexpr float kLeftReflectionMs = 40.0f;
constexpr float kRightReflectionMs = 35.0f;

/// Travels from 0 to 1 and back.
struct Triangle {
    float phase = 0.0f;
    float step = 0.0f;

    /// Keeps the direction of travel. A step beyond 1 would carry the phase past both ends at once, and from there
    /// away for good, so it is held at 1.
    void setCyclesPerStep(float cycles) { step = hardClip((step < 0.0f ? -2.0f : 2.0f) * cycles); }

    float next() {
        phase += step;
        if (phase > 1.0f || phase < 0.0f) {
            step = -step;
            phase = phase > 1.0f ? 2.0f - phase : -phase;
        }
        return phase;
    }
};

/// The signal `delayFrames` before the place that `line` writes next, and one frame further back: linear from the older
/// of the two frames around it, worked out in double, so that a long line keeps its fraction.
float readBehind(const DelayLine& line, double delayFrames) {
    const int length = line.getLength();
    double place = line.getWritePosition() - delayFrames - 1.0;
    if (place < 0.0)
        place += length;
    else if (place >= length)
        place -= length;
    const int older = static_cast<int>(std::floor(place));
    const int newer = older + 1 < length ? older + 1 : 0;
    const std::span<const float> samples = line.getSamples();
    const double olderSample = samples[older];
    return static_cast<float>(olderSample + (samples[newer] - olderSample) * (place - older));
}

/// How a rotor's position, from 0 to 1 on each side, sets the level and the delay of its band.
struct RotorVoicing {
    Stereo (*levels)(Stereo position);
    float delayMs[2];
    float delaySwingMs[2];
};

// The levels are rounded term by term as written: the left side falls as the right one rises.

/// From 2 down to 1.4 on the left, from 1 up to 1.6 on the right.
Stereo hornLevels(Stereo position) {
    return {(1.0f - position.left() * 0.6f) + 1.0f, position.right() * 0.6f + 1.0f};
}

/// From 3.9 down to 2 on the left, from 2 up to 3.9 on the right.
Stereo lowLevels(Stereo position) {
    return {(1.0f - position.left()) * 1.9f + 2.0f, position.right() * 1.9f + 2.0f};
}

constexpr RotorVoicing kHornVoicing{hornLevels, {4.0f, 4.0f}, {-0.6f, 0.6f}};
constexpr RotorVoicing kLowVoicing{lowLevels, {21.0f, 25.0f}, {-1.0f, 1.0f}};

/// Spreads one band over both sides.
template <const RotorVoicing& Voicing>
class Rotor {
public:
    struct Outputs {
        Stereo direct;
        Stereo delayed;
    };

    void prepare(float newSampleRate) {
        sampleRate = newSampleRate;
        samplePeriod = 1.0f / sampleRate;
        const int frames = lineFrames(kRotorLineMs, sampleRate);
        for (DelayLine* line : {&leftLine, &rightLine})
            if (frames > line->getLength())
                line->resize(frames);
    }

    /// At once: the rotor has no inertia.
    void setSpeed(float rpm) {
        const float turnsPerStep = samplePeriod * rpm * kMinutesPerSecond;
        left.setCyclesPerStep(turnsPerStep);
        right.setCyclesPerStep(turnsPerStep);
    }

    void reset() {
        left.phase = 0.0f;
        right.phase = 0.5f;
        clear();
    }

    /// Empties the lines; the rotor keeps turning where it is.
    void clear() {
        leftLine.clear();
        rightLine.clear();
    }

    Outputs process(float band) {
        const Stereo position(left.next(), right.next());
        const Stereo direct = Voicing.levels(position) * band;
        leftLine.write(direct.left());
        rightLine.write(direct.right());
        const Stereo delayMs = sides(Voicing.delayMs) + sides(Voicing.delaySwingMs) * position;
        const double framesPerMs = sampleRate * 0.001f;
        return {direct, Stereo(readBehind(leftLine, delayMs.left() * framesPerMs),
                               readBehind(rightLine, delayMs.right() * framesPerMs))};
    }

private:
    static Stereo sides(const float (&values)[2]) { return {values[0], values[1]}; }

    Triangle left;
    Triangle right;
    DelayLine leftLine;
    DelayLine rightLine;
    float sampleRate = 1.0f;
    float samplePeriod = 1.0f;
};

/// One fixed reflection on each side; that on the right is inverted.
class Reflections {
public:
    void prepare(float sampleRate) {
        left.setDelay(lineFrames(kLeftReflectionMs, std::trunc(sampleRate)));
        right.setDelay(lineFrames(kRightReflectionMs, std::trunc(sampleRate)));
    }

    void reset() {
        left.clear();
        right.clear();
    }

    Stereo process(Stereo input) {
        const Stereo output(left.read(), -right.read());
        left.write(input.left());
        right.write(input.right());
        return output;
    }

private:
    DelayLine left;
    DelayLine right;
};

ParameterText speedText(const ParameterRange& rangeRpm) {
    return [&rangeRpm](float value) { return fmt::format("{:.1f} RPM", valueIn(rangeRpm, value)); };
}

ParameterText cutoffText(const ParameterRange& rangeHz) {
    return [&rangeHz](float value) { return Fendrel::formatFrequency(valueIn(rangeHz, value)); };
}

} // namespace

struct MvnRotarySpeaker::RotarySpeakerSettings {
    ParameterRange bottomRpm{40.0f, 342.0f};
    ParameterRange topRpm{48.0f, 400.0f};
    ParameterRange splitHz{100.0f, 400.0f};
    ParameterRange hornHz{500.0f, 1700.0f};

    void describe(SettingsTable& table) {
        describeRange(table, "LowSpeedRpm", bottomRpm);
        describeRange(table, "UpSpeedRpm", topRpm);
        describeRange(table, "SplitFrequency", splitHz);
        describeRange(table, "HornFrequency", hornHz);
    }
};

class MvnRotarySpeaker::Voice final : public VoiceOf<MvnRotarySpeaker> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override {
        hornRotor.prepare(getSampleRate());
        lowRotor.prepare(getSampleRate());
        reflections.prepare(getSampleRate());
    }

    /// Against their names, "Bottom Speed" turns the horn band and "Top Speed" the low one. Presets are made for that.
    void handleParameterChange(int index, float value) override {
        switch (index) {
        case kBottomSpeed:
            return hornRotor.setSpeed(valueIn(options.bottomRpm, value));
        case kTopSpeed:
            return lowRotor.setSpeed(valueIn(options.topRpm, value));
        case kSplitFrequency:
            return splitFilter.setCutoff(samplePeriod() * valueIn(options.splitHz, value));
        case kSplitRez:
            return splitFilter.setResonance(value);
        case kHornFrequency:
            return hornFilter.setCutoff(samplePeriod() * valueIn(options.hornHz, value));
        case kHornRez:
            return hornFilter.setResonance(value);
        }
    }

    void resetDsp() override {
        splitFilter.reset();
        hornFilter.reset();
        hornRotor.reset();
        lowRotor.reset();
        reflections.reset();
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        const float mix = getVoiceParameter(kDryWet);
        mapStereo(inputs, outputs, offset, count, [&](Stereo dry) { return blend(dry, radiate(dry), mix); });
        if (!splitFilter.isFinite() || !hornFilter.isFinite())
            clearSound();
        return true;
    }

private:
    float samplePeriod() const { return 1.0f / getSampleRate(); }

    /// The filters would hold a sample that was not finite for good, and the lines for their length.
    void clearSound() {
        splitFilter.reset();
        hornFilter.reset();
        hornRotor.clear();
        lowRotor.clear();
        reflections.reset();
    }

    Stereo radiate(Stereo input) {
        constexpr float kInputGain = 0.1f;
        constexpr float kLowGain = 0.375f;
        constexpr float kDirectHornGain = 0.3f;
        constexpr float kReflectedOppositeHornGain = -0.5f;
        constexpr float kReflectionGain = 1.5f;
        constexpr float kSameSideGain = 0.75f;

        const float mono = (input.left() + input.right()) * kInputGain;
        const float lowBand = splitFilter.tick(mono).lp;
        const auto horn = hornRotor.process(hornFilter.tick(mono - lowBand).lp);
        const auto low = lowRotor.process(lowBand * kLowGain);
        const Stereo reflected =
            reflections.process(horn.direct + low.direct + horn.direct.swapped() * kReflectedOppositeHornGain);
        const Stereo sides = horn.delayed + (horn.direct * kDirectHornGain + reflected * kReflectionGain) + low.delayed;
        return sides * kSameSideGain + sides.swapped();
    }

    const RotarySpeakerSettings& options = getModule().options;
    TptSvf<float> splitFilter;
    TptSvf<float> hornFilter;
    Rotor<kHornVoicing> hornRotor;
    Rotor<kLowVoicing> lowRotor;
    Reflections reflections;
};

MvnRotarySpeaker::MvnRotarySpeaker(const ModuleContext& context)
    : MvnEffect(context), options(addSettings<RotarySpeakerSettings>()) {
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Bottom Speed", .text = speedText(options.bottomRpm)},
        {.name = "Top Speed", .text = speedText(options.topRpm)},
        {.name = "Split Frequency", .defaultValue = 1.0f, .text = cutoffText(options.splitHz)},
        {.name = "Split Rez", .defaultValue = 0.25f},
        {.name = "Horn Frequency", .defaultValue = 1.0f, .text = cutoffText(options.hornHz)},
        {.name = "Horn Rez", .defaultValue = 0.15f},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> MvnRotarySpeaker::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
