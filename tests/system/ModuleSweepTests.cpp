// What every module must do. A type joins by being registered with the product.
#include "engine/base/json/Parser.h"
#include "plugins/product/ModuleTypes.h"
#include "tests/support/modules/ModuleRig.h"
#include "tests/support/modules/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

using namespace Testing;
using Mvn::ModuleFlag;
using Mvn::MvnPlugin;
using Mvn::MvnPluginInfo;

// Runs one set of checks over each registered module type, with the type's descriptor as the test
// parameter. ModuleSweep builds a new rig from that descriptor and reads the processing levels to
// try from its flags. The shared path is exercise, which drives a module through block sizes,
// parameter extremes, tempo, MIDI, transport and bypass, and calls playsFinite after each step.
// The remaining tests cover descriptions, changes of sample rate, nesting in a chain, links, input
// that is not finite, and saved or damaged state.
constexpr std::size_t kFramesPerStep = 1200;

/// These show the name of something, such as a file, that a new module does not have yet.
const std::set<std::string> kTypesWithBlankTexts = {"@Convolver", "lppres"};

/// The test modules stand in for the bases of their kinds.
void registerSweptTypes(Mvn::PluginFactory& factory) {
    Mvn::registerModuleTypes(factory);
    registerTestModules(factory);
}

// The factory is gone when this returns, while the pointers live on as test parameters.
// Descriptors therefore have to outlive the factory that lists them.
std::vector<const MvnPluginInfo*> registeredTypes() {
    Mvn::PluginFactory factory;
    registerSweptTypes(factory);
    return factory.getTypes();
}

HostSetup smallHost(float sampleRate = 44100.0f) {
    return {.sampleRate = sampleRate, .description = R"({"maxPolyphony": 2, "voiceManagerPolyphonyScaling": 2})"};
}

/// Every parameter but "Bypass".
void setAll(ModuleRig& rig, MvnPlugin& module, auto nextValue) {
    // The loop starts one past kBypass, so that exercise alone decides when bypass changes.
    // nextValue is called once for each parameter in index order: a constant gives all of them the
    // same value, a generator draws afresh.
    rig.asAudioThread([&] {
        for (int index = MvnPlugin::kBypass + 1; index < module.getNumParameters(); ++index)
            module.setParameter(index, nextValue());
    });
}

void setAtRandom(ModuleRig& rig, MvnPlugin& module, std::mt19937& random) {
    // Gives 0 to 1 in steps of 0.001, both ends included, as a remainder of 1000 becomes 1.0. The
    // plain remainder of std::mt19937 is the same with every standard library, which a standard
    // distribution would not promise.
    setAll(rig, module, [&] { return static_cast<float>(random() % 1001) / 1000.0f; });
}

/// A modulator leaves the audio alone; what it puts out are control values.
bool modulatesFinitely(const Fendrel::InternalPlugin* module) {
    // A module of another kind passes at once, so the check can run over the whole registry.
    const auto* modulator = dynamic_cast<const Mvn::MvnModulator*>(module);
    if (!modulator)
        return true;
    bool finite = true;
    // With two outputs this asks for -1, 0, 1 and 2, one step beyond the valid range at either
    // end.
    modulator->forEachActiveVoice<Mvn::ModulatorVoice>([&](const Mvn::ModulatorVoice& voice) {
        // Links and scripts may ask for outputs that do not exist.
        for (int output = -1; output <= modulator->getNumModulationOutputs(); ++output)
            finite = finite && std::isfinite(voice.getOutputValue(output));
    });
    return finite;
}

// The noise has the same two seeds on each call, so only the module's own state differs between
// steps, and the two channels never share a signal. Looking through the registry also reaches
// modulators nested in a chain. The result carries the module's state, so that a failure at random
// parameter values can be reproduced.
testing::AssertionResult playsFinite(ModuleRig& rig, std::size_t frames = kFramesPerStep) {
    const StereoSignal out = rig.process(noise(frames, 0.5f, 1), noise(frames, 0.5f, 2));
    if (allFinite(out.left) && allFinite(out.right) &&
        std::ranges::all_of(rig.instrument.getPluginRegistry().getValues(), modulatesFinitely))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "The output is not finite with " << rig.state().serialize();
}

/// Leaves no further note held.
void playControllersAndChord(ModuleRig& rig) {
    constexpr int kChord[] = {0, 64, 127};
    // Controller 64, the sustain pedal in MIDI, goes down and up again within the list, so it
    // cannot hold back the note-offs at the end.
    constexpr TimedMidi kControllers[] = {{0, 0xB0, 1, 127}, {0, 0xB0, 64, 127}, {0, 0xE0, 127, 127},
                                          {0, 0xD0, 90, 0},  {0, 0xA0, 60, 90},  {0, 0xB0, 64, 0}};
    for (const int note : kChord)
        rig.noteOn(note, 127);
    for (const TimedMidi& message : kControllers)
        rig.sendMidi(message.status, message.first, message.second);
    // Lets time pass while the chord is held; otherwise the notes would start and end at the same
    // moment.
    rig.tick(2);
    for (const int note : kChord)
        rig.noteOff(note);
}

/// Plays `module`, which is in the rig or inside one of its modules, as a lively host would.
void exercise(ModuleRig& rig, MvnPlugin& module) {
    // The fixed seed makes each run repeat the same values. A failed ASSERT below leaves only this
    // function, and the calling test carries on after the call.
    std::mt19937 random(7);
    rig.noteOn();
    ASSERT_TRUE(playsFinite(rig));

    // A step is 1200 frames: 1 is the shortest block, 37 does not divide the step (32 blocks make
    // 1184 and leave 16), and 4096 is longer than all of it.
    for (const int blockFrames : {1, 37, 4096}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << blockFrames);
        rig.host.blockFrames = blockFrames;
        for (const float end : {0.0f, 1.0f}) {
            setAll(rig, module, [=] { return end; });
            ASSERT_TRUE(playsFinite(rig));
        }
        // Each parameter lands on 0 or 1 by itself, which gives mixed corners that the two uniform
        // passes above cannot.
        setAll(rig, module, [&] { return static_cast<float>(random() % 2); });
        ASSERT_TRUE(playsFinite(rig));
        for (int round = 0; round < 3; ++round) {
            setAtRandom(rig, module, random);
            // The tempo lies between 40 and 299.
            rig.setTempo(static_cast<float>(40 + random() % 260));
            ASSERT_TRUE(playsFinite(rig));
        }

        playControllersAndChord(rig);
        ASSERT_TRUE(playsFinite(rig));
        rig.noteOff();
        // The module is told directly that the transport and the notes have stopped, then has to
        // play on with bypass at 0 before it is set to 1 and started again.
        rig.asAudioThread([&] {
            module.transportStopped();
            module.allNotesOff();
            module.setParameter(MvnPlugin::kBypass, 0.0f);
        });
        ASSERT_TRUE(playsFinite(rig));
        rig.asAudioThread([&] {
            module.setParameter(MvnPlugin::kBypass, 1.0f);
            module.transportStarted();
        });
        // The next block size begins as the first did, with a note held. After the last one the
        // note stays held when exercise returns.
        rig.noteOn();
    }
    EXPECT_EQ(rig.allocations(), 0u);
    // A status byte has its top bit set and data bytes do not: 0x90, 60, 100 passes, and a first
    // data byte of 200 fails. A module that sends nothing passes.
    for (const TimedMidi& message : rig.midiOut)
        ASSERT_TRUE(message.status >= 0x80 && message.first < 0x80 && message.second < 0x80) << message;
}

class ModuleSweep : public testing::TestWithParam<const MvnPluginInfo*> {
protected:
    static std::string typeId() { return std::string(GetParam()->typeId); }

    static ModuleRig makeRig(const ModuleSetup& setup = {}, HostSetup host = smallHost()) {
        return ModuleRig(registerSweptTypes, typeId(), setup, std::move(host));
    }

    // A type with neither flag gives an empty list, and the tests that loop over levels then run
    // no step for it.
    static std::vector<int> levels() {
        std::vector<int> supported;
        if (GetParam()->has(ModuleFlag::PerVoice))
            supported.push_back(Mvn::kPerVoiceLevel);
        if (GetParam()->has(ModuleFlag::Global))
            supported.push_back(Mvn::kGlobalLevel);
        return supported;
    }
};

TEST_P(ModuleSweep, DescribesItsParameters) {
    const auto rig = makeRig();
    EXPECT_EQ(rig->getTypeId(), typeId());
    ASSERT_LE(rig->getNumParameters(), MvnPlugin::kMaxParameters);

    int numNamed = 0;
    for (int index = 0; index < rig->getNumParameters(); ++index) {
        SCOPED_TRACE(testing::Message() << "parameter " << index);
        numNamed += rig->getParameterName(index).empty() ? 0 : 1;
        EXPECT_GE(rig->getParameterDefaultValue(index), 0.0f);
        EXPECT_LE(rig->getParameterDefaultValue(index), 1.0f);
        for (const float value : {0.0f, 0.3f, 0.5f, 1.0f}) {
            const std::string text = rig.text(index, value);
            // An empty text is accepted for the listed types alone.
            EXPECT_TRUE(!text.empty() || kTypesWithBlankTexts.contains(typeId())) << "at " << value;
            // Only the start is compared, because a proper text may contain the letters, as
            // "resonance" does.
            EXPECT_FALSE(text.starts_with("nan") || text.starts_with("-nan")) << "at " << value;
        }
        // Out-of-range values need only be survived; what text they give is left open.
        for (const float wild : {-3.0f, 1e30f, std::nanf("")})
            EXPECT_NO_THROW(rig.text(index, wild));
    }
    EXPECT_GE(numNamed, rig->getNumParameters() - 1); // One filter's mode has always gone without a name.

    for (const int absent : {-1, rig->getNumParameters(), 100000}) {
        EXPECT_EQ(rig->getParameterName(absent), absent > 0 && typeId().starts_with("@T7") ? "???" : "");
        EXPECT_EQ(rig->getParameterDefaultValue(absent), 0.0f);
        EXPECT_NO_THROW(rig.text(absent, 0.5f));
    }
}

TEST_P(ModuleSweep, StaysFiniteAndOffTheHeap) {
    for (const int level : levels()) {
        for (const float sampleRate : {44100.0f, 192000.0f}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " at " << sampleRate);
            auto rig = makeRig({.level = level}, smallHost(sampleRate));
            exercise(rig, rig.module());
        }
    }
}

TEST_P(ModuleSweep, FollowsAChangeOfSampleRate) {
    auto rig = makeRig();
    std::mt19937 random(3);
    rig.noteOn();
    // One running module goes up from 44100 to 192000 and back down with its note held. It plays
    // first with the parameters it had, then with new ones.
    for (const float sampleRate : {192000.0f, 44100.0f}) {
        rig.setSampleRate(sampleRate);
        ASSERT_TRUE(playsFinite(rig));
        setAtRandom(rig, rig.module(), random);
        ASSERT_TRUE(playsFinite(rig));
    }
    EXPECT_EQ(rig.allocations(), 0u);
}

TEST_P(ModuleSweep, RunsInsideAChain) {
    // Only effects and modulators are put in a chain here; other kinds return early and pass.
    const bool isEffect = GetParam()->kind == Mvn::ModuleKind::Effect;
    if (!isEffect && GetParam()->kind != Mvn::ModuleKind::Modulator)
        return;
    for (const int level : levels()) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ModuleRig rig(registerSweptTypes, smallHost());
        rig.host.inPlace = false;
        mvnjson::value chain;
        // The chain takes effects under "fxs" and modulators under "mods". The uid is what finds
        // the inner module again below.
        chain[isEffect ? "fxs" : "mods"].append(
            mvnjson::object{{"path", typeId()}, {"uid", "module"}, {"processingLevel", level}});
        rig.add("@ParallelChain", {.level = level, .state = chain.serialize(), .uid = "chain"});
        MvnPlugin* module = rig.instrument.findModule("module");
        ASSERT_NE(module, nullptr);
        exercise(rig, *module);
    }
}

TEST_P(ModuleSweep, KeepsAndDrivesItsLinks) {
    if (GetParam()->kind != Mvn::ModuleKind::Modulator)
        return;
    for (const int level : levels()) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        auto rig = makeRig({.level = level});
        MvnPlugin& target = rig.add("@TestOsc", {.uid = "target"});
        rig.link(rig.module(), target, "Level");
        // The second link uses the last output, which is output 0 when the modulator has just one.
        rig.link(rig.module(), target, "Pitch", rig.as<Mvn::MvnModulator>().getNumModulationOutputs() - 1);

        // The module gets its own state back, followed by both restoring passes in order. The
        // count of 2 further down shows that this neither loses nor doubles a link.
        ASSERT_TRUE(rig->setState(rig.state()));
        rig->afterStateRestored(0);
        rig->afterStateRestored(1);
        exercise(rig, rig.module());
        EXPECT_EQ(rig.as<Mvn::MvnModulator>().getNumLinks(), 2);
        rig.remove(target);
        // Removing the target has to give both links back to the pool, although the modulator
        // still exists.
        EXPECT_EQ(rig.instrument.getLinkPool().getNumInUse(), 0u);
    }
}

/// One block of NaN, one of infinities and one of the largest finite numbers, as a host or an upstream plug-in may send
/// them, leave nothing behind: the output is finite from the next block on, and once the type's own tail has passed it
/// is as loud as a twin's that was given silence instead.
TEST_P(ModuleSweep, ForgetsABlockThatIsNotFinite) {
    constexpr std::size_t kBadFrames = 512;
    constexpr auto kTailFrames = static_cast<std::size_t>(3 * 44100);
    constexpr std::size_t kMeasuredFrames = 11025;
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kLargest = std::numeric_limits<float>::max();
    // The floor gives a silent output a finite level, so two silent outputs compare as equal.
    const auto levelDb = [](SignalView signal) { return decibels(std::max(rms(signal), 1e-7)); };

    for (const int level : levels()) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const auto play = [&](bool poisoned) {
            auto rig = makeRig({.level = level});
            rig.noteOn();
            rig.process(noise(kTailFrames / 4, 0.5f, 3), noise(kTailFrames / 4, 0.5f, 4));
            if (poisoned) {
                rig.process(constant(kBadFrames, kNan));
                rig.process(constant(kBadFrames, kInfinity), constant(kBadFrames, -kInfinity));
                rig.process(constant(kBadFrames, kLargest), constant(kBadFrames, -kLargest));
            } else {
                // As many frames as the three bad blocks, 1536, so both rigs have run equally long
                // when the comparison starts.
                rig.processSilence(3 * kBadFrames);
            }
            EXPECT_TRUE(playsFinite(rig)) << (poisoned ? "after the bad blocks" : "in the twin");
            StereoSignal out = rig.process(noise(kTailFrames, 0.5f, 5), noise(kTailFrames, 0.5f, 6));
            EXPECT_EQ(rig.allocations(), 0u);
            return out;
        };
        const StereoSignal twin = play(false);
        const StereoSignal poisoned = play(true);
        ASSERT_TRUE(allFinite(poisoned.left) && allFinite(poisoned.right));
        // Only the level of the last 11025 frames counts, within 1 dB, so the twins need not agree
        // sample by sample.
        EXPECT_NEAR(levelDb(lastFrames(poisoned.left, kMeasuredFrames)),
                    levelDb(lastFrames(twin.left, kMeasuredFrames)), 1.0);
        EXPECT_NEAR(levelDb(lastFrames(poisoned.right, kMeasuredFrames)),
                    levelDb(lastFrames(twin.right, kMeasuredFrames)), 1.0);
    }
}

TEST_P(ModuleSweep, KeepsItsState) {
    // Some types read a missing "pluginSettings" as an old preset's, which they convert.
    auto original = makeRig({.settings = "{}"});
    std::mt19937 random(5);
    setAtRandom(original, original.module(), random);
    if (typeId() == "lFreeDrawStepper")
        original.set("Record", 0.0f); // A load ends a recording.
    original->applyDirtyParameters(); // Some parameters set others.
    for (int index = 0; index < original->getNumParameters(); ++index) {
        if (original->getParameterName(index).find("Learn") != std::string::npos)
            original->setParameter(index, 0.0f); // A load ends learning.
    }
    original->setStash("kept");
    const std::string saved = original.state().serialize();

    // The texts must match exactly, so whatever a load changes by itself has to be settled before
    // saving, as the steps above do.
    EXPECT_EQ(makeRig({.state = saved}).state().serialize(), saved);
}

TEST_P(ModuleSweep, ComesToNoHarmFromABadState) {
    const mvnjson::value sound = makeRig().state();
    const mvnjson::value bad = mvnjson::parseOrNull(
        R"([null, true, "text", [], [[1], "x", -2.5], {"a": {}}, 0, 0.0, -7, -1e30, 1e30, 9223372036854775807])");

    // Tries the state twice, as the one a new module starts from and as a program for a running
    // one. Afterwards the module must still write a state that parses as an object.
    const auto expectHarmless = [](const mvnjson::value& state) {
        SCOPED_TRACE(state.serialize());
        auto rig = makeRig({.state = state.serialize()});
        rig.noteOn();
        EXPECT_TRUE(playsFinite(rig, 400));
        for (int index = 0; index < rig->getNumParameters(); ++index)
            EXPECT_NO_THROW(rig.text(index, rig.get(index)));

        // The same again as a program for the running module.
        rig->setProgramState(state, false);
        EXPECT_TRUE(playsFinite(rig, 400));
        EXPECT_TRUE(mvnjson::parseOrNull(rig.state().serialize()).isObject());
    };

    for (const mvnjson::value& junk : bad.asArray()) {
        mvnjson::value state = sound;
        // Each member is bad at once here, and the keys below are added because a new module's
        // state may lack them.
        for (auto& member : state.editObject())
            member.second = junk;
        for (const char* key : {"ncpp", "timeDivManager", "customFeedbackPlugin", "currentPresetParameters"})
            state[key] = junk;
        expectHarmless(state);

        state = sound;
        // Here the member is a proper array and its elements are bad, apart from the first.
        state["parameters"] = mvnjson::array(200, junk);
        state["parameters"].editArray().front() = 1.0;
        expectHarmless(state);

        // Alone, a setting meets the defaults of the others, which a range that is bad at both ends would hide.
        for (const auto& setting : sound.getObject("pluginSettings")) {
            // Numeric junk goes into each setting, other junk only into arrays and strings. So -7
            // is tried on a number but "text" is not; a number meets "text" only when all settings
            // are replaced together below.
            if (!junk.isNumeric() && !setting.second.isArray() && !setting.second.isString())
                continue;
            state = sound;
            state["pluginSettings"][setting.first] = junk;
            expectHarmless(state);
        }
        state = sound;
        for (auto& setting : state["pluginSettings"].editObject())
            setting.second = junk;
        expectHarmless(state);
    }
}

// GoogleTest takes only letters, digits and underscores in a name, so "@T7Chorus" becomes
// "T7Chorus". Two ids that differ only in the dropped characters would clash, as names must be
// unique.
std::string nameOfType(const testing::TestParamInfo<const MvnPluginInfo*>& info) {
    std::string name(info.param->typeId);
    std::erase_if(name, [](unsigned char letter) { return std::isalnum(letter) == 0; });
    return name;
}

INSTANTIATE_TEST_SUITE_P(Every, ModuleSweep, testing::ValuesIn(registeredTypes()), nameOfType);

} // namespace
