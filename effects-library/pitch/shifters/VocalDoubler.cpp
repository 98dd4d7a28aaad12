/*
 * Mixes the dry stereo input with up to eight delayed, detuned copies of its mono sum. Parameter
 * changes mostly set targets and shared settings: `source` holds the recording and the variation
 * that the voices read, while the gains and pans move towards their targets in `processBlock`. The
 * voice count goes through `setVoiceCount`, which keeps dropped voices running until they have
 * faded, and `layOutVoices` then shares out level and stereo position.
 */
#include "effects-library/pitch/shifters/VocalDoubler.h"

#include "dsp/maths/Units.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeString kVoicesType("1|2|4|6|8");
const kvParameterTypeFloat kPitchType(0.0f, 250.0f, "", "+/- %.0f%%");
const kvParameterTypeSquared kTimingType(0.0f, 800.0f, "", "%.0f ms");
const kvParameterTypedB kVolumeType(-100.0f, 6.0f);

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "VoiceNum", .name = "Voices", .type = &kVoicesType, .defaultValue = 0.5f},
    {.id = "Pitch", .name = "Pitch Vari", .type = &kPitchType, .defaultValue = 0.15f},
    {.id = "PitchSpeed", .name = "Pitch Vari Speed", .type = &kvTypePercent, .defaultValue = 0.75f},
    {.id = "Delay", .name = "Timing Vari", .type = &kTimingType, .defaultValue = 0.28f},
    {.id = "Spread", .name = "Stereo Spread", .type = &kvTypePercent, .defaultValue = 0.7f},
    {.id = "LeadVol", .name = "Lead Vol", .type = &kVolumeType, .defaultValue = 0.7071f},
    {.id = "DoubVol", .name = "Doubler Vol", .type = &kVolumeType, .defaultValue = 0.7071f},
};
static_assert(std::size(kParameters) == VocalDoubler::kParameterCount);

struct Choir {
    std::size_t voices;
    float voiceLevel;
};

// `choirFor` indexes this by the step of `kVoicesType`, so both lists must keep the same order.
// Counts above one must be even, as voices are panned in couples, and none may exceed the size of
// `voices`. Levels fall more slowly than counts rise: two voices sum to 1.8, eight to 4.
constexpr Choir kChoirs[] = {{1, 1.0f}, {2, 0.9f}, {4, 0.7f}, {6, 0.6f}, {8, 0.5f}};

/// Repeats, so that each side gets rising and falling voices in turn.
constexpr bool kDetunesUp[] = {true, false, false, true};

constexpr double kTailSeconds = 0.04;

const Choir& choirFor(float value) {
    return kChoirs[kVoicesType.toStep(value)];
}

} // namespace

VocalDoubler::VocalDoubler(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void VocalDoubler::prepare() {
    tailLength = static_cast<int>(kTailSeconds * sampleRate);
    source.prepare(sampleRate);
    reapplyParameters();
    snapRamps(leadGain, doublerGain);

    activeCount = choirFor(getParameter(kVoices)).voices;
    for (std::size_t slot = 0; slot < voices.size(); ++slot)
        voices[slot].reset(source, kDetunesUp[slot % std::size(kDetunesUp)]);
    // This also wipes the target that `reapplyParameters` set, so the layout has to be worked out
    // again afterwards.
    leadPan = {};
    layOutVoices();
}

void VocalDoubler::applyParameter(int index, float value) {
    switch (index) {
    case kVoices:
        setVoiceCount(choirFor(value).voices);
        layOutVoices();
        break;
    case kPitch: {
        // Hundredths of a semitone.
        const float semitones = kPitchType.toPlain(value) / 100.0f;
        // The two shifts are not mirror images: one semitone gives about +0.0595 up and -0.0561
        // down.
        source.upShift = Fendrel::Dsp::semitonesToRatio(semitones) - 1.0f;
        source.downShift = Fendrel::Dsp::semitonesToRatio(-semitones) - 1.0f;
        break;
    }
    case kPitchSpeed:
        source.walkSpeed = value;
        break;
    case kTiming:
        source.timingVariation = kTimingType.toPlain(value) * 0.001f;
        break;
    case kSpread:
        layOutVoices();
        break;
    case kLeadVolume:
        // A square law with unity at 0.7071, the default, and a gain of 2, about +6 dB, at the
        // top.
        leadGain.target = 2.0f * value * value;
        break;
    case kDoublerVolume:
        doublerGain.target = 2.0f * value * value;
        break;
    }
}

// Going from 8 to 2 leaves `activeCount` at 8 and tells slots 2 to 7 to stop sounding;
// `processBlock` retires them later. Going up restarts only slots that were not active, so a voice
// still fading out is picked up where it is.
void VocalDoubler::setVoiceCount(std::size_t count) {
    for (; activeCount < count; ++activeCount)
        voices[activeCount].restart();
    for (std::size_t slot = 0; slot < activeCount; ++slot)
        voices[slot].setSounding(slot < count);
}

void VocalDoubler::layOutVoices() {
    const Choir& choir = choirFor(getParameter(kVoices));
    // The curve opens early: a setting of 0.5 gives 0.75. Voices beyond the chosen count keep
    // their old pan targets while they fade.
    const float spread = 1.0f - (1.0f - getParameter(kSpread)) * (1.0f - getParameter(kSpread));
    const float gain = (1.0f + 0.5f * spread) * 0.5f * choir.voiceLevel;

    // A lone double has no partner to balance it, so the lead leans left as the double leans
    // right.
    if (choir.voices == 1) {
        leadPan.target = {1.0f, 1.0f - spread};
        voices[0].pan.target = {gain * (1.0f - spread), gain};
        return;
    }
    leadPan.target = 1.0f;
    const std::size_t couples = choir.voices / 2;
    // Whole-number division: one to four couples stand 15, 7, 5 or 3 apart, so four couples get
    // 16, 13, 10 and 7.
    const std::size_t sixteenthsApart = 15 / couples;
    for (std::size_t couple = 0; couple < couples; ++couple) {
        const auto sixteenthsOut = static_cast<float>(16 - couple * sixteenthsApart);
        const float farSide = std::max(1.0f - sixteenthsOut * (spread * spread * spread), 0.0f);
        voices[2 * couple].pan.target = {gain * farSide, gain};
        voices[2 * couple + 1].pan.target = {gain, gain * farSide};
    }
}

void VocalDoubler::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        snapRamps(leadGain, doublerGain);
        return;
    }
    beginRamps(leadGain, doublerGain);
    const std::span active(voices.data(), activeCount);
    for (DoublerVoice& voice : active)
        voice.beginBlock(source, block.frames);

    for (int frame = 0; frame < block.frames; ++frame) {
        // Both sides are read before either output is written, so the outputs may share the input
        // buffers.
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        source.push(0.5f * (input.left() + input.right()));
        Stereo doubles = 0.0f;
        for (DoublerVoice& voice : active)
            doubles += voice.next(source);

        const Stereo output = leadGain.current * leadPan.next() * input + doublerGain.current * doubles;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
        leadGain.next();
        doublerGain.next();
    }

    // Trimmed from the top, and only after the loop, because `active` spans the old count. One
    // voice is always kept.
    while (activeCount > 1 && voices[activeCount - 1].hasFadedOut())
        --activeCount;
}

} // namespace Nimb::T7M
