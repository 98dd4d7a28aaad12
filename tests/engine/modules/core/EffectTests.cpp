/*
 * Tests two parts of effect handling: the fade around switching an effect's bypass, and the delay
 * of voices that work in fixed blocks. The fade tests feed silence to a probe with an offset of 1,
 * so the output is the fade's gain itself.
 */
#include "engine/modules/core/EffectVoiceWithLatency.h"
#include "tests/engine/modules/core/Probe.h"

namespace {

using namespace Testing;

// 0.2 s at 44.1 kHz, the length of a full fade.
constexpr std::size_t kFadeFrames = 8820;

ProbeRig makeFader(float bypassParameter = 1.0f) {
    return ProbeRig({.parameters = {{"Offset", 1.0f}, {"Bypass", bypassParameter}}}, {.sampleRate = 44100.0f},
                    "@Fader");
}

TEST(BypassFade, FallsAlongASquareAndThenBypasses) {
    auto rig = makeFader();
    rig.set("Bypass", 0.0f);
    // Halfway the linear position is 0.5, and its square is the gain of 0.25.
    EXPECT_NEAR(rig.processSilence(kFadeFrames / 2).left.back(), 0.25f, 1e-5f);
    rig.processSilence(kFadeFrames / 2 - 1);
    EXPECT_FALSE(rig->isBypassed());
    // The effect counts as bypassed only once the very last frame of the fade has been rendered.
    EXPECT_EQ(rig.nextOutput(), 0.0f);
    EXPECT_TRUE(rig->isBypassed());
}

TEST(BypassFade, TurnsRoundWhereItIs) {
    auto rig = makeFader();
    rig.set("Bypass", 0.0f);
    rig.processSilence(kFadeFrames / 2);
    rig.set("Bypass", 1.0f);
    const Signal out = rig.processSilence(kFadeFrames).left;
    EXPECT_NEAR(out.front(), 0.25f, 1e-3f);
    EXPECT_EQ(out.back(), 1.0f);
    EXPECT_FALSE(rig->isBypassed());
}

// A Bypass of 0 in the starting parameters takes effect without a fade.
TEST(BypassFade, IsSkippedByAStateAndResumesFromSilence) {
    auto rig = makeFader(0.0f);
    EXPECT_TRUE(rig->isBypassed());
    rig.set("Bypass", 1.0f);
    EXPECT_FALSE(rig->isBypassed());
    EXPECT_NEAR(rig.processSilence(kFadeFrames / 2).left.back(), 0.25f, 1e-5f);
}

TEST(BypassFade, BypassesWhenItIsCutShort) {
    auto rig = makeFader();
    rig.set("Bypass", 0.0f);
    rig.as<Probe>().endBypassFade();
    EXPECT_TRUE(rig->isBypassed());
}

/// Its wet signal is three times the input.
struct TriplingVoice final : Mvn::EffectVoiceWithLatency {
    using EffectVoiceWithLatency::EffectVoiceWithLatency;

    bool processFixedBlock(float** inputs, float** outputs, int length) override {
        for (int channel = 0; channel < 2; ++channel)
            std::transform(inputs[channel], inputs[channel] + length, outputs[channel], [](float x) { return 3 * x; });
        return true;
    }
};

TEST(EffectVoiceWithLatency, DelaysByOnePowerOfTwoBlock) {
    const ProbeRig rig({.parameters = {{"Dry/Wet", 0.5f}}});
    for (const bool delayDry : {false, true}) {
        TriplingVoice voice(rig.module());
        // 100 is lowered to 64, the nearest power of two below it.
        voice.setLatency(100);
        voice.setDelayDrySignal(delayDry);
        voice.start();

        StereoSignal signal{impulse(200, 1.0f, 5), impulse(200, 1.0f, 5)};
        float* channels[] = {signal.left.data(), signal.right.data()};
        voice.process(channels, channels, 0, 30);
        voice.setLatency(64); // unchanged, so nothing is lost
        voice.process(channels, channels, 30, 170);

        // Half of the tripled impulse arrives 64 frames late. The dry half stays at frame 5, or
        // joins it at 69 when delayed, making 2.
        Signal expected = impulse(200, 1.5f, 5 + 64);
        expected[delayDry ? 5 + 64 : 5] += 0.5f;
        EXPECT_EQ(signal.left, expected);
        EXPECT_EQ(signal.right, expected);
    }
}

} // namespace
