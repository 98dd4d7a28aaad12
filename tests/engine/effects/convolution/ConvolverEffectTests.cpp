/*
 * Drives the convolution effect through a module rig whose host content is a few WAV files built
 * in memory, and checks the loaded impulse, the sound and the saved state. A new choice of file is
 * loaded only after the shell's clock has moved on, so tests call shell.advance before they look
 * at the result. Several tests send a unit impulse and compare the output with the expected
 * response, shifted by the length of the short block.
 */
#include "engine/base/audio-files/WavFile.h"
#include "engine/effects/EngineEffects.h"
#include "engine/effects/convolution/ConvolverEffect.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using namespace Testing;
using Mvn::ConvolverEffect;

// Delay of the wet signal in frames when the settings leave shortFFtSize alone; the tests that set
// it to 32 expect a delay of 32 instead.
constexpr std::size_t kLatency = 128;
constexpr const char* kByPeak = R"({"rmsNormalization": false})";

std::string wav(Signal samples, int numChannels = 1, int sampleRate = 48000) {
    return *Fendrel::encodeWav({sampleRate, numChannels, std::move(samples)});
}

/// Starts with the first file as impulse 1 and the second as impulse 2.
ModuleRig makeConvolver(const std::vector<std::string>& files, ModuleSetup setup = {}) {
    HostSetup host{.content = {{"impulses/00-notes.txt", ""}}};
    // Names the files 01-a, 01-b and so on in the order given, so a test knows which one a
    // position picks: of three files, 0.5 on Impulse1 is b. The text file put in first takes no
    // position.
    for (char name = 'a'; const std::string& file : files)
        host.content.emplace_back(std::string("impulses/01-") + name++ + ".mvns", file);
    if (setup.state == "{}")
        setup.state = R"({"impulse1": "impulses/01-a.mvns"})";
    return ModuleRig(Mvn::registerEngineEffects, "@Convolver", setup, std::move(host));
}

constexpr const char* kDualState =
    R"({"parameters": ["-", "-", "-", "-", "-", 1.0],
        "impulse1": "impulses/01-a.mvns", "impulse2": "impulses/01-b.mvns"})";

ConvolverEffect::Impulse impulseOf(const ModuleRig& rig, int slot = 0) {
    return rig.as<ConvolverEffect>().getImpulse(slot);
}

TEST(ConvolverEffect, RoutesAndScalesItsImpulses) {
    struct Case {
        const char* settings;
        bool dual;
        float left;
        float right;
    };
    // The impulses are (1, 0.5) and (0.25, -1), so normalised by energy they give (6, 12) and (24, -6).
    const Case cases[] = {
        {"{}", false, 6.0f, 12.0f},
        {kByPeak, false, 1.0f, 1.0f},
        {"{}", true, 6.0f + 2.4f, 12.0f - 0.6f},
        {R"({"preserveStereo": true})", false, 6.0f, 1.2f},
        {R"({"preserveStereo": true})", true, 6.0f - 6.0f, 1.2f + 2.4f},
        {R"({"forceMonoProcessing": true})", true, 3.3f, 3.3f},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << each.settings << each.dual);
        auto rig = makeConvolver({wav({1.0f, 0.5f}, 2), wav({0.25f, -1.0f}, 2)},
                                 {.settings = each.settings, .state = each.dual ? kDualState : "{}"});
        // The right input is a tenth of the left, which shows where each side goes. By default the
        // left input feeds both channels of impulse 1 and the right input both of impulse 2: 1 x 6
        // + 0.1 x 24 = 8.4 on the left. With preserveStereo each input keeps its side, and impulse
        // 2 is added with its channels swapped: 6 - 6 and 1.2 + 2.4. Mono gives (1 + 0.1) / 2 x 6
        // = 3.3 on both sides.
        const StereoSignal out = rig.process(impulse(400), impulse(400, 0.1f));
        EXPECT_LT(largestDifference(out.left, impulse(400, each.left, kLatency)), 1e-4f);
        EXPECT_LT(largestDifference(out.right, impulse(400, each.right, kLatency)), 1e-4f);
    }
}

TEST(ConvolverEffect, ScalesTheMonoSumByTheWholeGainBeforeItIsConvolved) {
    constexpr std::size_t kBlock = 32;
    constexpr std::size_t kFrames = 400;
    auto rig = makeConvolver({wav({0.3f})}, {.settings = R"({"forceMonoProcessing": true, "rmsNormalization": false,
                                                            "useTwoStagesConvolver": false, "useDirectConvolver": true,
                                                            "shortFFtSize": 32})",
                                             .parameters = {{"Gain", 0.7f}}});
    const ConvolverEffect::Impulse loaded = impulseOf(rig);
    const float tap = loaded->getSamples(0)[0];
    // Gain runs in octaves from a half at 0 to double at 1: 0.7 gives 2^0.4, about 1.32.
    const float level = std::exp2(2.0f * 0.7f - 1.0f);
    const float gain = level * loaded->getNormalizationGain(0);
    const Signal left = noise(kFrames, 0.5f, 3);
    const Signal right = noise(kFrames, 0.5f, 4);
    const StereoSignal out = rig.process(left, right);

    // Guards the test itself: on at least one frame the other order of multiplication must round
    // to a different float, or the exact comparison below would accept both orders.
    bool differsFromAGainAfterwards = false;
    // Starts one block in, because the wet signal lags by kBlock frames and the unsigned index
    // would wrap before that.
    for (std::size_t frame = kBlock; frame < kFrames; ++frame) {
        const float sum = (left[frame - kBlock] + right[frame - kBlock]) * 0.5f;
        const float wet = sum * gain * tap;
        differsFromAGainAfterwards |= wet != loaded->getNormalizationGain(0) * (sum * level * tap);
        ASSERT_EQ(out.left[frame], left[frame] + (wet - left[frame])) << frame;
        ASSERT_EQ(out.right[frame], right[frame] + (wet - right[frame])) << frame;
    }
    EXPECT_TRUE(differsFromAGainAfterwards);
}

TEST(ConvolverEffect, SoundsTheSameWithEveryKindOfConvolver) {
    Signal room = noise(700, 0.5f);
    // Lifts the peak to 1, so that scaling by the peak changes nothing and the factor of 2
    // expected below comes from the full Gain alone.
    room[0] = 1.0f;
    Signal expected(1000);
    std::ranges::transform(room, expected.begin() + 32, [](float sample) { return 2.0f * sample; });
    // Each bit of kind is one switch: 5 is two stages with direct convolution and no background
    // thread.
    for (int kind = 0; kind < 8; ++kind) {
        const mvnjson::value settings = mvnjson::object{{"useTwoStagesConvolver", (kind & 1) != 0},
                                                        {"useBackgroundThread", (kind & 2) != 0},
                                                        {"useDirectConvolver", (kind & 4) != 0},
                                                        {"shortFFtSize", 32},
                                                        {"longFFtSize", 128},
                                                        {"rmsNormalization", false}};
        auto rig = makeConvolver({wav(room)}, {.settings = settings.serialize(), .parameters = {{"Gain", 1.0f}}});
        rig.process(noise(300));
        // Clears the tail of the noise, which would otherwise add to the response measured next.
        rig->resetAllVoiceDsp();
        EXPECT_LT(largestDifference(rig.process(impulse(1000), Signal(1000)).right, expected), 1e-4f) << kind;
    }
}

TEST(ConvolverEffect, HasNoWetSignalWithBlocksOfNoLength) {
    struct Case {
        const char* settings;
        bool sounds;
    };
    // A single-stage convolver has no use for the long block.
    const Case cases[] = {
        {R"({"shortFFtSize": 0})", false},
        {R"({"longFFtSize": 0})", false},
        {R"({"longFFtSize": 0, "useTwoStagesConvolver": false})", true},
    };
    for (const Case& each : cases) {
        auto rig = makeConvolver({wav({1.0f, 0.5f})}, {.settings = each.settings});
        ASSERT_NE(impulseOf(rig), nullptr);
        EXPECT_EQ(peak(rig.process(impulse(1000)).left) > 0.0f, each.sounds) << each.settings;
    }
}

TEST(ConvolverEffect, ScalesByThePeakWheneverItsReciprocalIsFinite) {
    // The smallest peaks are subnormal: their reciprocal is still a float down to about 2.9e-39.
    const struct {
        float peak;
        float gain;
    } cases[] = {{0.5f, 2.0f}, {5e-39f, 1.0f / 5e-39f}, {1e-39f, 0.0f}, {0.0f, 0.0f}};
    // 1 / 5e-39 is 2e38, still under the largest float of about 3.4e38, while 1 / 1e-39 would be
    // 1e39; that peak takes a gain of 0, as a peak of 0 does.
    for (const auto& each : cases) {
        auto rig = makeConvolver({wav({each.peak, -each.peak * 0.5f})}, {.settings = kByPeak});
        EXPECT_EQ(impulseOf(rig)->getNormalizationGain(0), each.gain) << each.peak;
    }
}

TEST(ConvolverEffect, TakesABadFileForAnEmptyImpulseAndKeepsItsTimes) {
    const std::string sound = wav(constant(1000, 0.5f));
    // After the good file come an empty one, one cut off after 30 bytes and one with a sample rate
    // of 0. The loop adds a missing name and two spellings of the good file's path, one with a
    // leading slash and one through a parent folder.
    const std::vector<std::string> files{sound, "", sound.substr(0, 30), wav(constant(1000, 0.5f), 1, 0)};
    for (const char* path : {"impulses/01-b.mvns", "impulses/01-c.mvns", "impulses/01-d.mvns", "impulses/none.mvns",
                             "/impulses/01-a.mvns", "../impulses/01-a.mvns"}) {
        const mvnjson::value state = mvnjson::object{{"impulse1", path}};
        auto rig = makeConvolver(files, {.settings = R"({"useEnvelope": true})", .state = state.serialize()});
        EXPECT_EQ(impulseOf(rig)->getNumFrames(), 0u) << path;
        EXPECT_EQ(peak(rig.process(impulse(400)).left), 0.0f);
        EXPECT_EQ(rig.state().getString("impulse1"), path);
        // With the envelope on, a loaded impulse fits this maximum to its own length; an empty one
        // has to leave it at 10.
        EXPECT_EQ(rig.state().get("pluginSettings").getFloat("holdMaxTime"), 10.0f);
    }
}

TEST(ConvolverEffect, TrimsAndStretchesToTheEngineRate) {
    Signal tone = sine(4800, 1000.0, 48000.0);
    tone.back() = 0.5f;
    // 0.0005 is about -66 dB, below the trim level of -60 dB, so the last 1200 frames go and the
    // 0.5 set above ends the impulse.
    tone.resize(6000, 0.0005f);
    auto rig = makeConvolver({wav(tone)}, {.settings = R"({"trimValueDB": -60})"});
    EXPECT_EQ(impulseOf(rig)->getNumFrames(), 4800u);

    rig.setSampleRate(96000.0f);
    ASSERT_EQ(impulseOf(rig)->getNumFrames(), 9600u);
    // 96 frames are one whole period of 1000 Hz at 96 kHz, so leaving out the start of the
    // resampled tone keeps it in phase with the reference.
    EXPECT_LT(largestDifference(impulseOf(rig)->getSamples(0).subspan(96, 9000), sine(9000, 1000.0, 96000.0)), 1e-4f);

    rig.applySettings(R"({"pitchPreservingStretch": true})");
    // 0.75 lies halfway, in octaves, between no stretch and the longest one: 2 times here, 100
    // times where maxStretch allows 10 000.
    rig.set("Stretch", 0.75f);
    rig.set("Reload Impulse", 0.99f);
    EXPECT_EQ(impulseOf(rig)->getNumFrames(), 9600u);
    rig.set("Reload Impulse", 1.0f);
    // 6000 frames double for the rate and double again for the stretch. The new settings name no
    // trim level, so the quiet tail counts again.
    ASSERT_EQ(impulseOf(rig)->getNumFrames(), 24000u);
    EXPECT_NEAR(toneFrequency(impulseOf(rig)->getSamples(0).subspan(9000, 9000), 96000.0), 1000.0, 5.0);
    EXPECT_EQ(rig.text("Stretch", 0.75f), "200 %");
}

TEST(ConvolverEffect, StretchesALongImpulseUpToItsLongestLengthAndBeyondLoadsNothing) {
    // A rate of 1 Hz takes 400 frames to 48000 times as many at the engine's rate, past 2^24.
    auto rig = makeConvolver({wav(constant(400, 0.5f), 1, 1)});
    EXPECT_EQ(impulseOf(rig)->getNumFrames(), 400u * 48000u);

    // A state's stretch of up to ten thousand times: a hundred times takes 7000 frames to 700 000, ten thousand times
    // past 2^26.
    auto stretched = makeConvolver({wav(constant(7000, 0.5f))}, {.settings = R"({"maxStretch": 1000000})"});
    const auto reload = [&](float stretch) {
        stretched.set("Stretch", stretch);
        stretched.set("Reload Impulse", 0.5f);
        stretched.set("Reload Impulse", 1.0f);
        return impulseOf(stretched)->getNumFrames();
    };
    EXPECT_NEAR(static_cast<double>(reload(0.75f)), 700'000.0, 100.0);
    // 7000 x 10 000 is 70 million frames, above 2^26 = 67 108 864, and the result is an empty
    // impulse rather than a shortened one.
    EXPECT_EQ(reload(1.0f), 0u);
}

TEST(ConvolverEffect, FitsTheEnvelopeAtTheEndOfAGesture) {
    auto rig = makeConvolver({wav(constant(1000, 1.0f))},
                             {.settings = R"({"useEnvelope": true, "gainBeforeEnvelope": true})"});
    const auto before = impulseOf(rig);
    // An open edit of Attack Time holds back the reload for the other envelope parameters as well;
    // endEdit then brings in their changes together.
    rig->beginEdit(ConvolverEffect::kAttackTime);
    for (const char* stage : {"Attack Time", "Hold Time", "Decay Time"})
        rig.set(stage, 1.0f);
    rig.set("Sustain", 0.5f);
    EXPECT_EQ(impulseOf(rig), before);
    rig->endEdit(ConvolverEffect::kAttackTime);

    const auto samples = impulseOf(rig)->getSamples(0);
    const auto curve = rig.as<ConvolverEffect>().getWaveformProvider(0, 1001, 1);
    EXPECT_EQ(curve->getValueRange(), Fendrel::ValueRange::Positive);
    // The 1000 frames divide into five stretches of 200: a rise to 1, a hold, a fall to 0.5, the
    // sustain and a release to 0. Each probe sits in the middle of one.
    for (const auto& [frame, level] : {std::pair{100, 0.5f}, {300, 1.0f}, {500, 0.75f}, {700, 0.5f}, {900, 0.25f}}) {
        EXPECT_NEAR(samples[frame], level, 0.02f) << frame;
        EXPECT_NEAR(curve->getSample(frame), level, 0.02f) << frame;
    }
    // The sum of squares, stretch by stretch: a line from a to b has the mean square (aa + ab +
    // bb) / 3, so the fall from 1 to 0.5 gives 7/12. The total is 450 and the gain 6 / 450, about
    // 0.0133.
    const double energy = 200.0 * (1.0 / 3.0 + 1.0 + 7.0 / 12.0 + 0.25 + 1.0 / 12.0);
    EXPECT_NEAR(impulseOf(rig)->getNormalizationGain(1), 6.0 / energy, 2e-4);
    const mvnjson::value saved = rig.state().get("pluginSettings");
    EXPECT_NEAR(saved.getFloat("holdMaxTime"), 200.0 / 48000.0, 1e-6);
    EXPECT_EQ(saved.getInt("normalizeMode"), 2);
}

TEST(ConvolverEffect, LoadsOnlyTheLastOfASweep) {
    auto rig = makeConvolver({wav({1.0f}), wav({1.0f, 1.0f}), wav({1.0f, 1.0f, 1.0f})});
    const int changes = rig.as<ConvolverEffect>().getChangeCounter();
    // Each change comes before the wait of the one before has run out and starts it anew, so no
    // load happens until 95 + 10 after the last.
    for (const float position : {0.2f, 0.5f, 1.0f}) {
        rig.set("Impulse1", position);
        rig.project.shell.advance(95);
    }
    EXPECT_EQ(impulseOf(rig)->getNumFrames(), 1u);
    // Taken while the load is still pending: the state already names the chosen file, not the one
    // that sounds.
    const mvnjson::value saved = rig.state();
    rig.project.shell.advance(10);
    EXPECT_EQ(impulseOf(rig)->getNumFrames(), 3u);
    EXPECT_EQ(rig.as<ConvolverEffect>().getChangeCounter(), changes + 1);
    EXPECT_EQ(saved.getString("impulse1"), "impulses/01-c.mvns");
    EXPECT_EQ(rig.text("Impulse1", 0.5f), "b");
    EXPECT_EQ(rig.allocations(), 0u);

    rig.set("Impulse1", 0.0f);
    // The state arrives while the change to the first file is pending, and has to win: that change
    // must not replace b later.
    rig->setProgramState(R"({"impulse1": "impulses/01-b.mvns"})");
    rig.project.shell.advance(200);
    EXPECT_EQ(impulseOf(rig)->getNumFrames(), 2u);
    EXPECT_EQ(rig.get("Impulse1"), 0.5f);
}

TEST(ConvolverEffect, HasASecondImpulseOnlyWhileDual) {
    auto rig = makeConvolver({wav({1.0f}), wav({1.0f, 1.0f})});
    rig.set("Impulse2", 1.0f);
    rig.project.shell.advance(200);
    EXPECT_FALSE(impulseOf(rig, 1));
    rig.set("Format", 1.0f);
    rig.project.shell.advance(200);
    ASSERT_TRUE(impulseOf(rig, 1));

    std::thread([&] { rig.set("Format", 0.0f); }).join();
    EXPECT_EQ(rig.allocations(), 0u);
    rig.project.shell.advance(1);
    EXPECT_FALSE(impulseOf(rig, 1));
    EXPECT_TRUE(impulseOf(rig, 0));
}

TEST(ConvolverEffect, ShowsFilesAndProcessedImpulses) {
    auto rig = makeConvolver({wav({0.1f, 0.2f, 0.9f, 0.3f, 0.4f, 0.9f}, 3, 24000), wav({1.0f})});
    auto& effect = rig.as<ConvolverEffect>();
    EXPECT_EQ(effect.getWaveformName(1), "impulses/01-a.mvns");
    EXPECT_EQ(effect.getWaveformName(3), "impulses/01-a.mvns (+env)");
    EXPECT_EQ(effect.getWaveformName(4), "");
    EXPECT_FALSE(effect.getWaveformProvider(2, 100, 1));
    EXPECT_EQ(effect.getWaveformProvider(4, 100, 1)->getNumSamples(), 0u);

    const auto file = effect.getWaveformProvider(1, 100, 1);
    const auto processed = effect.getWaveformProvider(3, 100, 1);
    // Two of the three channels are kept, so two frames make four interleaved samples, and index 3
    // is frame 1, channel 1. At twice the rate that frame becomes frame 2, hence index 5 below.
    EXPECT_EQ(file->getNumSamples(), 4u);
    EXPECT_EQ(file->getSample(3), 0.4f);
    EXPECT_EQ(processed->getNumSamples(), 8u);
    EXPECT_EQ(processed->getSample(5), 0.4f);
    EXPECT_EQ(file->getSample(4) + processed->getSample(8), 0.0f);

    rig.set("Impulse1", 1.0f);
    rig->resetVoices();
    file->setToken(effect.getChangeCounter());
    EXPECT_EQ(file->getNumSamples(), 1u);
    EXPECT_EQ(processed->getNumChannels(), 1);
}

TEST(ConvolverEffectThreads, ChangesImpulsesWhilePlaying) {
    auto rig = makeConvolver({wav(noise(2000)), wav(noise(3000))}, {.settings = R"({"longFFtSize": 256})"});
    std::atomic<bool> done = false;
    std::thread audio([&] {
        while (!done)
            EXPECT_TRUE(allFinite(rig.process(noise(512)).left));
    });
    // An advance of 110 is longer than the wait, so each change loads while the audio thread runs.
    // The last change is number 9, an odd one, and leaves the second file with its 3000 frames.
    for (int change = 0; change < 10; ++change) {
        rig->setParameter(ConvolverEffect::kImpulse1, static_cast<float>(change % 2));
        rig.project.shell.advance(110);
    }
    done = true;
    audio.join();
    EXPECT_EQ(impulseOf(rig)->getNumFrames(), 3000u);
}

} // namespace
