/*
 * Tests the containers that split sound into bands or into mid and side and run each part through
 * an effect chain of its own. Typically a test builds one module in a ModuleRig, feeds it an
 * impulse, noise or a constant, and compares the output with a known level or with a second rig.
 * chainOf reaches into a band, so it needs a rig whose module is a BandContainer. The last test
 * plays a whole instrument on an audio thread while the test thread edits it, and counts finished
 * blocks to know that an edit has been heard.
 */
#include "dsp/filters/Crossovers.h"
#include "engine/base/audio-files/WavFile.h"
#include "engine/base/json/Parser.h"
#include "engine/effects/EngineEffects.h"
#include "engine/effects/containers/BandContainer.h"
#include "engine/effects/convolution/ConvolverEffect.h"
#include "engine/modules/layers/MvnLayer.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/ModuleRig.h"
#include "tests/support/modules/TestModules.h"

#include <gmock/gmock.h>

#include <thread>

namespace {

using namespace Testing;
using Mvn::BandContainer;
using Mvn::MvnPlugin;

void registerTypes(Mvn::PluginFactory& factory) {
    Mvn::registerEngineEffects(factory);
    registerTestModules(factory);
}

/// It multiplies the left channel by 1.5 and the right by 0.5.
MvnPlugin& addLeftLeaningPan(MvnPlugin& chain, const std::string& uid) {
    MvnPlugin& pan = *chain.addEffect("@Pan", uid);
    // At 0.25 the linear fade gives 0.75 and 0.25, and unity gain at the centre doubles both.
    pan.applySettings(mvnjson::parseOrNull(R"({"unityCenterGain": true, "linearFade": true})"));
    pan.setParameter(Mvn::MvnEffect::kFirstEffectParameter, 0.25f);
    return pan;
}

MvnPlugin& chainOf(ModuleRig& rig, int band) {
    return rig.as<BandContainer>().getChain(band);
}

// The 16384 frames have to be long enough for the filters to ring out, since a tail that is cut
// off would falsify the decibel values.
Signal responseOf(const char* typeId, const ModuleSetup& setup) {
    ModuleRig rig(registerTypes, typeId, setup, {.inPlace = false});
    return rig.process(impulse(16384)).right;
}

// The 48000 has to be the rate that the rig runs at, or the response is read at the wrong
// frequency.
double gainDbAt(const Signal& response, double hz) {
    return decibels(responseAt(response, hz, 48000.0));
}

TEST(Crossover, ThreeBandsSumFlat) {
    for (const char* settings : {"{}", R"({"approximateCutoff": true})"}) {
        const Signal response = responseOf("@Crossover", {.settings = settings});
        // Steps of a factor of 1.3 give 27 points, the last at about 18.3 kHz.
        for (double hz = 20.0; hz <= 20000.0; hz *= 1.3)
            EXPECT_NEAR(gainDbAt(response, hz), 0.0, 0.05) << hz << " Hz with " << settings;
    }
}

TEST(Crossover, ThreeBandsTuneToTheirFrequencyTimesTheSamplePeriod) {
    // At these points the frequency over the rate and the frequency times the period round apart.
    const float low = 0.021f, high = 0.095f;
    ModuleRig rig(registerTypes, "@Crossover", {.parameters = {{"Low", low}, {"Hi", high}}});
    const Signal input = noise(300, 0.5f);
    const StereoSignal output = rig.process(input);

    const float period = 1.0f / 48000.0f;
    // A bare splitter serves as the reference. Its points are 100 + 1900 * 0.021 = 139.9 Hz and
    // 2500 + 2500 * 0.095 = 2737.5 Hz.
    Fendrel::Dsp::ThreeBandSplitter splitter;
    splitter.setPoint(0, (100.0f + 1900.0f * low) * period, false);
    splitter.setPoint(1, (2500.0f + 2500.0f * high) * period, false);
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto [band1, band2, band3] = splitter.split(input[i]);
        const float wet = band1.left() + band2.left() + band3.left();
        // Written as a dry/wet mix at 1, because input + (wet - input) can round differently from
        // wet alone and the comparison is exact.
        ASSERT_EQ(output.left[i], input[i] + (wet - input[i]) * 1.0f) << i;
    }
}

TEST(Crossover, BandsMeetAtTheirPoints) {
    const char* const exact = R"({"precision": 2})";
    const char* const wide = R"({"precision": 2, "maxLowFreq": 180, "maxHiFreq": 36000})";
    const struct {
        const char* typeId;
        const char* settings;
        float solo;
        double hz, expectedDb, tolerance;
    } cases[] = {
        {"@Crossover2", exact, 0.24f, 3550, -6.02, 0.005},
        {"@Crossover2", exact, 0.25f, 3550, -12.04, 0.005},
        {"@Crossover2", exact, 0.74f, 20, 0.0, 0.01},
        {"@Crossover2", exact, 0.75f, 23000, 0.0, 0.01},
        // Here the cubic gives 0.98087 for 0.98194, which lifts the point by 0.105 %.
        {"@Crossover2", "{}", 0.5f, 3553.7, -12.04, 0.005},
        {"@Crossover2", R"({"precision": 1})", 0.5f, 3550, -12.04, 0.02},
        {"@Crossover", "{}", 0.3f, 100, -6.02, 0.05},
        {"@Crossover", "{}", 0.5f, 100, -6.02, 0.05},
        {"@Crossover", "{}", 1.0f, 2500, -6.02, 0.05},
        {"@Crossover4", wide, 0.25f, 100, -12.08, 0.05},
        {"@Crossover4", wide, 0.5f, 2100, -12.08, 0.05},
        {"@Crossover4", wide, 0.75f, 2100, -12.06, 0.05},
        {"@Crossover4", wide, 1.0f, 20000, -12.06, 0.05},
    };
    for (const auto& each : cases) {
        const Signal response =
            responseOf(each.typeId, {.settings = each.settings, .parameters = {{"Soloed Band", each.solo}}});
        // The case number is a distance within the array, so the loop has to take its elements by
        // reference.
        EXPECT_NEAR(gainDbAt(response, each.hz), each.expectedDb, each.tolerance) << "case " << &each - cases;
    }
}

TEST(Crossover, ShowsItsPointsAndBands) {
    const ModuleRig two(registerTypes, "@Crossover2");
    EXPECT_EQ(two.text("Frequency", 0.5f), "3.55 kHz");
    // Both texts fit 100 + 6900 * value, which gives 3550 Hz at 0.5 and 997 Hz at 0.13.
    EXPECT_EQ(two.text("Frequency", 0.13f), "997 Hz");
    const ModuleRig four(registerTypes, "@Crossover4");
    EXPECT_EQ(four.text("Low", 0.5f), "260 Hz");
    EXPECT_EQ(four.text("Hi", 0.5f), "6.00 kHz");
    // 0.4 * 4 = 1.6 rounds to step 2, the second band.
    EXPECT_EQ(four.text("Soloed Band", 0.4f), "Mid1");
    EXPECT_EQ(four.state().get("Mid2").getString("uid"), "module_MID2");
    EXPECT_EQ(four.state().get("hi").getString("instanceName"), "Hi Processor");
}

/// A new range moves the points at once, so that the sound follows the frequencies that the texts show.
TEST(Crossover, ANewRangeMovesItsPointsAtOnce) {
    const char* const range = R"({"minFreq": 500.0, "maxFreq": 1500.0})";
    const ModuleSetup setup{.parameters = {{"Soloed Band", 0.5f}}};
    ModuleRig changed(registerTypes, "@Crossover2", setup);
    changed.applySettings(range);
    ModuleSetup fresh = setup;
    fresh.settings = range;
    ModuleRig made(registerTypes, "@Crossover2", fresh);
    const Signal input = noise(512, 0.5f);
    // Equality from the first sample on rules out a glide from the old point to the new one.
    EXPECT_EQ(changed.process(input).left, made.process(input).left);
}

TEST(Crossover, ARestartLeavesItsChainsRunning) {
    // Starting a started module stops it first, which stops the chains: they must start after that.
    ModuleRig rig(registerTypes, "@Crossover2");
    rig.module().start();
    EXPECT_TRUE(rig.module().isStarted());
    EXPECT_TRUE(chainOf(rig, 0).isStarted());
    EXPECT_TRUE(chainOf(rig, 1).isStarted());
}

TEST(Crossover, AFullStateKeepsUidsAndSoundAndAProgramGetsNewUids) {
    ModuleRig original(registerTypes, "@Crossover4");
    addLeftLeaningPan(chainOf(original, 1), "a");
    addLeftLeaningPan(chainOf(original, 3), "b");
    const mvnjson::value state = original.state();
    original.tick();
    const Signal input = noise(1024);
    const Signal expected = original.process(input).left;
    // The pans have to be audible, or a restore that lost them would pass the comparisons below.
    EXPECT_GT(largestDifference(expected, ModuleRig(registerTypes, "@Crossover4").process(input).left), 0.1f);

    ModuleRig restored(registerTypes, "@Crossover4", {.state = state.serialize()});
    EXPECT_EQ(restored.state().serialize(), state.serialize());
    EXPECT_EQ(restored.process(input).left, expected);

    for (const std::string prefix : {"_1_", "_2_"}) {
        // The second load has to replace what the first one made, under uids that are new again.
        ASSERT_TRUE(restored->setProgramState(state, false));
        EXPECT_EQ(restored.instrument.findModule(prefix + "a")->getParentModule(), &chainOf(restored, 1));
        // The container, its four chains and the two pans make 7; pans left over from the state
        // before would make 9.
        EXPECT_EQ(restored.instrument.getPluginRegistry().getValues().size(), 7u);
        // The rig has played this noise before, so equal output also shows that the filters start
        // from rest after a load.
        EXPECT_EQ(restored.process(input).left, expected);
    }

    // An empty program clears the bands but keeps the container and its four chains.
    ASSERT_TRUE(restored->setProgramState(mvnjson::value(mvnjson::Kind::Object), false));
    EXPECT_EQ(restored.instrument.getPluginRegistry().getValues().size(), 5u);
}

// Mid is (0.75 + 0.25) / 2 = 0.5 and side is (0.75 - 0.25) / 2 = 0.25; left is mid + side and
// right is mid - side. A pan raises mid to 0.75, which gives 1.0 and 0.5, and the next raises side
// to 0.375, which gives 1.125 and 0.375.
TEST(MidSide, RunsEachHalfThroughItsChainAndTakesItsLeftOutput) {
    for (const bool inPlace : {true, false}) {
        ModuleRig rig(registerTypes, "@MSPR", {}, {.inPlace = inPlace});
        // Only the last of 12000 frames is read, when glides and the bypass fade have run out.
        const auto settled = [&] {
            const StereoSignal out = rig.process(constant(12000, 0.75f), constant(12000, 0.25f));
            return std::pair(out.left.back(), out.right.back());
        };
        EXPECT_EQ(settled(), std::pair(0.75f, 0.25f));
        addLeftLeaningPan(chainOf(rig, 0), "a");
        EXPECT_EQ(settled(), std::pair(1.0f, 0.5f));
        addLeftLeaningPan(chainOf(rig, 1), "b");
        EXPECT_EQ(settled(), std::pair(1.125f, 0.375f));
        // A value of 0 turns the bypass on, so mid is 0.5 again and left is 0.5 + 0.375 = 0.875.
        chainOf(rig, 0).setParameter(MvnPlugin::kBypass, 0.0f);
        EXPECT_EQ(settled(), std::pair(0.875f, 0.125f));
        // The chain still runs inside its container at this level: side stays at 0.375, and half
        // wet gives (0.75 + 0.875) / 2 = 0.8125 on the left.
        chainOf(rig, 1).setProcessingLevel(Mvn::kLateGlobalLevel);
        rig.set("Dry/Wet", 0.5f);
        EXPECT_EQ(settled(), std::pair(0.8125f, 0.1875f));
    }
}

TEST(MidSide, AnnouncesEveryModuleThatGoesWithIt) {
    ModuleRig rig(registerTypes, "@MSPR");
    chainOf(rig, 1).addEffect("@Gain", "a");
    Texts announced;
    const auto subscription =
        rig->getPluginEvents().moduleRemoved.subscribe([&](const std::string& uid) { announced.push_back(uid); });
    rig.remove(rig.module());
    // The container comes first, then both chains, then what they hold.
    EXPECT_THAT(announced, testing::ElementsAre("module", "module_MID", "module_SIDE", "a"));
}

TEST(MidSide, PlaysForEachNoteAndSurvivesTheRemovalOfABand) {
    InstrumentRig rig({.registerTypes = registerTypes});
    MvnPlugin& container = *rig.addSoundingLayer("layer").addEffect("@MSPR", "ms");
    container.setProcessingLevel(Mvn::kPerVoiceLevel);
    rig.noteOn();
    const float plain = rig.settledLevel();
    // With a level of 0 the factor of 1.5 below would prove nothing.
    ASSERT_GT(plain, 0.0f);
    rig.noteOff();
    rig.render();

    addLeftLeaningPan(*rig->findModule("ms_MID"), "a");
    rig.noteOn();
    // The whole level rises by 1.5 because a sound that is equal in both channels is all mid.
    EXPECT_FLOAT_EQ(rig.settledLevel(), 1.5f * plain);
    rig.noteOff();
    rig.render();

    // Removing a band's chain takes its effects along, and mid then passes unchanged.
    rig->removeModule("ms_MID");
    EXPECT_EQ(rig->findModule("a"), nullptr);
    rig.noteOn();
    EXPECT_FLOAT_EQ(rig.settledLevel(), plain);
}

TEST(CrossoverThreads, PlaysThroughEditsImpulseSwapsAndTheLossOfASidechainSource) {
    const auto room = [](std::size_t frames) { return *Fendrel::encodeWav({48000, 1, noise(frames)}); };
    InstrumentRig rig({.content = {{"impulses/a.mvns", room(1000)}, {"impulses/b.mvns", room(2000)}},
                       .registerTypes = registerTypes});
    MvnPlugin& ducked = *rig->addEffect("@SidechainGain", "ducked");

    std::atomic<bool> finite = true;
    std::atomic<int> blocks = 0;
    // Waits for two more finished blocks: the first may have begun before the edit, but the second
    // began after it.
    const auto letPlay = [&] {
        for (const int start = blocks; blocks < start + 2;)
            std::this_thread::yield();
    };
    {
        // The destructor at the end of this scope requests the stop and joins, so the checks that
        // follow it run without the audio thread.
        const std::jthread audio([&](const std::stop_token& stop) {
            // Rendering stands to the left of && so that it goes on after a bad block, while the
            // result stays false.
            for (; !stop.stop_requested(); ++blocks)
                finite = allFinite(rig.render(200, 0.5f).left) && finite;
        });
        for (int round = 0; round < 30; ++round) {
            // Odd rounds leave the crossover in place, and adding one under the same uid then
            // replaces it.
            auto& crossover = static_cast<BandContainer&>(*rig->addEffect("@Crossover", "crossover"));
            MvnPlugin& nested = *crossover.getChain(round % 3).addEffect("@ParallelChain", "nested");
            nested.addEffect("@SidechainCompressor", "key");
            // ducked sits outside the crossover and outlasts the rounds, so its source disappears
            // while it plays.
            ducked.setState(mvnjson::parseOrNull(R"({"uid": "ducked", "sidechainUid": "key"})"));
            ducked.afterStateRestored(1);
            auto& convolver = static_cast<Mvn::ConvolverEffect&>(*nested.addEffect("@Convolver", "convolver"));
            convolver.applySettings(mvnjson::parseOrNull(R"({"longFFtSize": 128})")); // The workers run at every block.
            for (const char* path : {"impulses/a.mvns", "impulses/b.mvns"}) {
                // The first pass finds no impulse and picks the first file with 0; the second
                // finds one and picks the other with 1.
                convolver.setParameter(Mvn::ConvolverEffect::kImpulse1, convolver.getImpulse(0) ? 1.0f : 0.0f);
                rig.content.shell.advance(110);
                EXPECT_EQ(convolver.getWaveformName(1), path);
                letPlay();
            }
            nested.addEffect("@QRDRV", "drive")->duplicate();
            rig->removeModule("drive");
            letPlay();
            rig->removeModule(crossover.duplicate()->getUid());
            rig->removeModule(round % 2 == 0 ? "crossover" : "nested");
            letPlay();
        }
    }
    EXPECT_TRUE(finite);
    rig->removeModule("crossover");
    // What remains is ducked and the one entry that the rig has without added modules.
    EXPECT_EQ(rig->getPluginRegistry().getValues().size(), 2u);
}

} // namespace
