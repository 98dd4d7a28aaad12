#include "dsp/filters/BiquadFilter.h"
#include "engine/effects/EngineEffects.h"
#include "engine/effects/reverb/ReverbEngine.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using namespace Testing;

ModuleRig makeReverb(const ModuleSetup& setup = {}) {
    return ModuleRig(Mvn::registerEngineEffects, "@NMDVB", setup);
}

TEST(Reverb, BeginsAfterThePreDelayAndTheFirstReflectionAtAnyRate) {
    auto rig = makeReverb();
    EXPECT_EQ(onset(rig.process(impulse(8000)).left), 6960u);
    rig.setSampleRate(64000.0f);
    rig.set("PreDelay", 0.0f);
    const StereoSignal out = rig.process(impulse(8000));
    EXPECT_EQ(onset(out.left), 1280u);
    EXPECT_EQ(onset(out.right), 1478u); // 23.10 ms

    rig.set("Dry/Wet", 0.0f);
    EXPECT_EQ(rig.process(noise(500)).left, noise(500));
}

TEST(Reverb, RoundsTheLongestTimeOfTheDiffuserStepByStep) {
    // It is 70 v + 50 - 40 ms, each step rounded: a size of 0.0835 and the next float above it give the same lines.
    const auto respond = [](float size) {
        auto rig = makeReverb({.parameters = {{"Size", size}}});
        return rig.process(impulse(8000));
    };
    const StereoSignal lower = respond(0.0835f);
    const StereoSignal upper = respond(std::nextafter(0.0835f, 1.0f));
    EXPECT_EQ(largestDifference(lower.left, upper.left), 0.0f);
    EXPECT_EQ(largestDifference(lower.right, upper.right), 0.0f);
}

/// The cut filters computed term by term, each sum from left to right.
Signal cutByFormula(const Signal& input, bool highPass, float frequencyHz, float rate) {
    constexpr float kQ = 0.70710677f;
    const float k = Fendrel::Dsp::fastTan(frequencyHz * (1.0f / rate));
    const float norm = 1.0f / (1.0f + k / kQ + k * k);
    const float b0 = highPass ? norm : k * k * norm;
    const float b1 = highPass ? -2.0f * norm : 2.0f * b0;
    const float a1 = 2.0f * (k * k - 1.0f) * norm;
    const float a2 = (1.0f - k / kQ + k * k) * norm;
    Signal output(input.size());
    float z1 = 0.0f, z2 = 0.0f;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        const float x = input[frame];
        const float y = output[frame] = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b0 * x - a2 * y;
    }
    return output;
}

TEST(Reverb, CutsWithTheTermsOfItsFormulasInTheirOrder) {
    // At the lowest corners the poles lie so near 1 that any other order of the sums shows well above the last bit.
    const Signal input = noise(20000);
    for (const auto& [highPass, hz] : {std::pair{true, 8.18f}, {true, 35.0f}, {false, 329.6f}, {false, 12543.9f}}) {
        Mvn::ReverbCut cut(highPass);
        cut.setSampleRate(48000.0f);
        cut.setFrequency(hz);
        Signal output = input;
        std::ranges::transform(output, output.begin(), [&](float x) { return cut.process(x); });
        EXPECT_EQ(largestDifference(output, cutByFormula(input, highPass, hz, 48000.0f)), 0.0f) << hz;
    }
}

/// One decay filter computed term by term, each product and sum from left to right.
Signal decayByFormula(const Signal& input, float lowDb, float midDb, float highDb, float k1, float k2) {
    const auto dB = [](float gain) { return std::exp(gain * 0.115129255f); };
    const float cL = dB(lowDb - midDb);
    const float kL = k1 / std::sqrt(cL);
    const float zL = (kL * cL - 1.0f) / (kL * cL + 1.0f);
    const float pL = (kL - 1.0f) / (kL + 1.0f);
    const float cH = dB(midDb - highDb);
    const float kH = k2 / std::sqrt(cH);
    const float zH = (kH * cH - 1.0f) / (kH * cH + 1.0f);
    const float pH = (kH - 1.0f) / (kH + 1.0f);
    const float g = dB(highDb) * (kH * cH + 1.0f) / (kH + 1.0f) * (kL * cL + 1.0f) / (kL + 1.0f);
    const float b1 = g * (zL + zH), b2 = g * zL * zH, a1 = pL + pH, a2 = pL * pH;
    Signal output(input.size());
    float z1 = 0.0f, z2 = 0.0f;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        const float x = input[frame];
        const float y = output[frame] = g * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
    }
    return output;
}

TEST(Reverb, DecayFiltersAreBothShelvesInOneSectionWithTheTermsInTheirOrder) {
    // Gains of one pass in the bass, middle and treble: flat, the shortest and longest lines at the defaults and at
    // the extremes of the decay time and the damping, a treble 120 dB under the middle, and a bass of its own.
    constexpr std::array<std::array<float, 3>, Mvn::kReverbLines> kGainsDb{{{-0.6f, -0.6f, -0.6f},
                                                                            {-0.1188119f, -0.1188119f, -0.3564356f},
                                                                            {-1.811881f, -1.811881f, -5.435643f},
                                                                            {-6.0f, -6.0f, -30.0f},
                                                                            {-1.44f, -1.44f, -7.2f},
                                                                            {-91.5f, -91.5f, -211.5f},
                                                                            {-144.0f, -144.0f, -264.0f},
                                                                            {-3.0f, -6.0f, -12.0f}}};
    const float k1 = Fendrel::Dsp::fastTan(1.0f / 48000.0f * 250.0f);
    const float k2 = Fendrel::Dsp::fastTan(1.0f / 48000.0f * 5000.0f);
    Mvn::ReverbDecayFilters filters;
    for (std::size_t line = 0; line < Mvn::kReverbLines; ++line)
        filters.design(line, kGainsDb[line][0], kGainsDb[line][1], kGainsDb[line][2], k1, k2);
    const Signal input = noise(20000);
    std::array<Signal, Mvn::kReverbLines> outputs;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        Mvn::ReverbFrame frameIn;
        frameIn.fill(input[frame]);
        const Mvn::ReverbFrame frameOut = filters.process(frameIn);
        for (std::size_t line = 0; line < Mvn::kReverbLines; ++line)
            outputs[line].push_back(frameOut[line]);
    }
    for (std::size_t line = 0; line < Mvn::kReverbLines; ++line) {
        const auto& [low, mid, high] = kGainsDb[line];
        EXPECT_EQ(largestDifference(outputs[line], decayByFormula(input, low, mid, high, k1, k2)), 0.0f) << line;
    }
}

TEST(Reverb, DecaysInItsTimeAndDampsTheTreble) {
    constexpr float kTwoSeconds = 1.9f / 9.9f;
    auto rig = makeReverb({.parameters = {{"DecayTime", kTwoSeconds}, {"Damping", 0.0f}}});
    EXPECT_EQ(rig.text("DecayTime", kTwoSeconds), "2.00 s");
    EXPECT_NEAR(decayTime(rig.process(impulse(150000)).left, 48000.0), 2.0, 0.2);

    const auto lateLevelAt = [&](double hz, float damping) {
        rig->resetVoices();
        rig.set("Damping", damping);
        Signal burst = sine(4800, hz, 48000.0);
        std::ranges::transform(burst, sine(4800, 5.0, 48000.0), burst.begin(), std::multiplies{});
        rig.process(burst);
        return rms(lastFrames(rig.processSilence(48000).left, 24000));
    };
    EXPECT_LT(lateLevelAt(12000.0, 1.0f), 0.1 * lateLevelAt(12000.0, 0.0f));
    EXPECT_GT(lateLevelAt(100.0, 1.0f), 0.7 * lateLevelAt(100.0, 0.0f));
}

/// A pass of a tenth of a second through a line of the network, at a decay of 0.2 s, loses 30 dB in the middle and,
/// with the treble decaying 5.5 times as fast, 165 dB in the treble: 135 dB under the middle, and so not held back.
TEST(Reverb, DampsTheTrebleOfEachPassAsDeepAsItsDecayAsks) {
    constexpr float kRate = 48000.0f;
    constexpr float kSeconds = 0.2f;
    constexpr float kRatio = 2.0f / 11.0f;
    Mvn::FeedbackNetwork network;
    network.setSampleRate(kRate);
    Mvn::ReverbFrame delaysMs;
    delaysMs.fill(100.0f);
    network.setLineDelays(delaysMs);
    network.setDecayTime(kSeconds);
    network.setHighRatio(kRatio);

    const float passDb = 100.0f * -0.06f / kSeconds;
    const float perMs = std::pow(10.0f, -0.006f / kSeconds);
    float kept = 0.0f;
    for (std::size_t line = 0; line < Mvn::kReverbLines; ++line)
        kept += std::pow(perMs, 100.0f);
    const float inputGain = std::sqrt(static_cast<float>(Mvn::kReverbLines) / kept - 1.0f);
    Mvn::ReverbDecayFilters expected;
    expected.design(0, passDb, passDb, passDb / kRatio, Fendrel::Dsp::fastTan(1.0f / kRate * 250.0f),
                    Fendrel::Dsp::fastTan(1.0f / kRate * 5000.0f));

    // What the first line gives back after its first pass is its filter's response to the fed impulse.
    constexpr std::size_t kDelayFrames = 4800;
    Mvn::ReverbFrame input{};
    input[0] = 1.0f;
    network.tick(input);
    input[0] = 0.0f;
    for (std::size_t frame = 1; frame <= kDelayFrames; ++frame)
        ASSERT_EQ(network.tick(input)[0], 0.0f) << frame;
    Mvn::ReverbFrame fed{};
    fed[0] = inputGain * 0.35355338f;
    for (std::size_t frame = 0; frame + 1 < kDelayFrames; ++frame) {
        ASSERT_EQ(network.tick(input)[0], expected.process(fed)[0]) << frame;
        fed[0] = 0.0f;
    }
}

TEST(Reverb, LeavesNoOffsetAfterTheDecayIsCutShort) {
    auto rig = makeReverb({.parameters = {{"Density", 1.0f}, {"Damping", 1.0f}}});
    rig.process(noise(24000));
    rig.set("DecayTime", 0.0f);
    EXPECT_LT(peak(lastFrames(rig.processSilence(100000).left, 4000)), 1e-9f);
}

TEST(Reverb, ClearsOnTheTransportOnlyWhenAsked) {
    auto rig = makeReverb();
    rig.process(noise(12000));
    rig.applySettings(R"({"clearOnTransportStart": true})");
    rig->transportStopped();
    EXPECT_GT(peak(rig.processSilence(100).left), 0.0f);
    rig->transportStarted();
    EXPECT_EQ(peak(rig.processSilence(24000).left), 0.0f);
}

} // namespace
