/*
 * Loads, edits and saves a rack of effects and checks the order of uids, how many modules are
 * still alive and what a failed edit leaves behind. Walks go through rack.read(), and the
 * instrument's registry serves as the count of living modules, so a module dropped without being
 * deleted is noticed. Further tests cover the expansion of clones, the factory that makes modules
 * by kind and type id, and the table of descriptors.
 */
#include "engine/base/json/Parser.h"
#include "engine/base/process/Executionner.h"
#include "engine/modules/racks/MvnPluginRack.h"
#include "tests/engine/modules/core/Probe.h"

namespace {

using namespace Testing;
using Mvn::ModuleKind;
using testing::ElementsAre;

class Rack : public testing::Test {
protected:
    // Deletes the modules while the instrument they are registered with still exists.
    ~Rack() override { rack.removeAll(true); }

    std::vector<std::string> uids() const {
        std::vector<std::string> names;
        // What read() returns lives until the loop ends, so the list stays readable for the whole
        // walk.
        for (const Mvn::MvnEffect* effect : rack.read())
            names.push_back(effect->getUid());
        return names;
    }

    // Counts modules known to the instrument, in the rack or not. This rig starts with none of its
    // own.
    std::size_t numModulesAlive() { return rig.instrument.getPluginRegistry().size(); }

    // Must stand before the rack, which is built from its instrument and has to be destroyed
    // first.
    ModuleRig rig{registerProbes};
    Mvn::MvnPluginRack<Mvn::MvnEffect> rack{rig.instrument};
};

TEST_F(Rack, LoadsWhatItCanAndDeletesTheRest) {
    rack.addPlugin("@Probe", "old");
    // An object is no list of modules: the call fails and the old content stays.
    EXPECT_FALSE(rack.setState("{}"));
    EXPECT_THAT(uids(), ElementsAre("old"));

    // Bad entries are skipped one by one without failing the load: a number, one without a path,
    // one of an unknown type and one without a uid. The second "a" is valid and is renamed "a_".
    EXPECT_TRUE(rack.setState(R"([{"path": "@Probe", "uid": "a"}, 7, {"uid": "pathless"}, {"path": "@No", "uid": "b"},
                                  {"path": "@Probe"}, {"path": "@Fader", "uid": "a"}])"));
    EXPECT_THAT(uids(), ElementsAre("a", "a_"));
    // Two are left, so "old" was deleted along with the list it stood in.
    EXPECT_EQ(numModulesAlive(), 2u);

    const std::string saved = rack.getStateAsString();
    rack.setState("[]");
    EXPECT_EQ(numModulesAlive(), 0u);
    rack.setState(saved);
    // Saving, emptying and loading again must give the same text, with the changed uid "a_"
    // included.
    EXPECT_EQ(rack.getStateAsString(), saved);
}

/// An empty rack is walked without a reader, so every edit into and out of emptiness must show in the next walk.
TEST_F(Rack, EveryWalkSeesTheListLastPublished) {
    EXPECT_TRUE(rack.read().empty());
    rack.addPlugin("@Probe", "a");
    EXPECT_THAT(uids(), ElementsAre("a"));
    // Detaching takes the module out without deleting it; the caller holds it until it is added
    // again.
    Mvn::MvnEffect* const detached = rack.detachPlugin("a");
    EXPECT_EQ(rack.size(), 0);
    rack.addPlugin(detached);
    EXPECT_THAT(uids(), ElementsAre("a"));
    rack.removeAll(true);
    EXPECT_EQ(rack.size(), 0);
    rack.setState(R"([{"path": "@Probe", "uid": "b"}])");
    EXPECT_THAT(uids(), ElementsAre("b"));
}

TEST_F(Rack, ExpandsClones) {
    rack.setState(R"([{"path": "@Probe", "uid": "Env", "numClones": 2}, {"path": "@Probe", "uid": "A[1]x[1]",
                       "numClones": 1}, {"path": "@Probe", "uid": "One", "numClones": -1}])");
    // numClones counts the extra copies, so 2 gives three modules, numbered from [2]. In a uid
    // with several indices the first one counts up: "A[1]x[1]" becomes "A[2]x[1]". A negative
    // count adds none.
    EXPECT_THAT(uids(), ElementsAre("Env", "Env[2]", "Env[3]", "A[1]x[1]", "A[2]x[1]", "One"));
}

// Works on the states alone, without making modules, so that a huge count can be tried cheaply.
TEST(RackState, ClonesReferToEachOtherAndAreLimited) {
    std::vector<mvnjson::value> states;
    const auto collect = [&](const mvnjson::value& state) { states.push_back(state); };
    Mvn::forEachModuleState(
        mvnjson::parseOrNull(R"([{"path": "p", "uid": "Env", "numClones": 1000000000, "links": [{"uid": "Osc"}]}])")
            .asArray(),
        collect);
    // The original and at most 256 clones, whatever the number asks for.
    ASSERT_EQ(states.size(), 257u);
    // The third state is clone index 2, as the original has index 0, while its uid says [3]. The
    // link to "Osc" is numbered alike, so each clone points to the partner with its own number.
    EXPECT_EQ(states[2], mvnjson::parseOrNull(R"({"path": "p", "uid": "Env[3]", "numClones": 1000000000,
        "links": [{"uid": "Osc[3]"}], "clonedFrom_": "Env", "cloneIndex_": 2, "editorCollapsed": true})"));
}

TEST_F(Rack, ReplacesAModuleOfTheSameUidInPlace) {
    rack.addPlugin("@Probe", "a");
    rack.addPlugin("@Probe", "b");
    // A type that can't be made must not cost the rack the module that holds the uid.
    EXPECT_EQ(rack.addPlugin("@No", "a"), nullptr);
    EXPECT_THAT(uids(), ElementsAre("a", "b"));

    const Mvn::MvnEffect* fader = rack.addPlugin("@Fader", "a");
    EXPECT_THAT(uids(), ElementsAre("a", "b"));
    // The new module takes slot 0, where the old "a" stood, and does not go to the end.
    EXPECT_EQ(rack.read()[0], fader);
    EXPECT_EQ(fader->getInstanceName(), "Fader");
    EXPECT_EQ(fader->getProcessingLevel(), 1);
    // Still two, so the replaced module was deleted.
    EXPECT_EQ(numModulesAlive(), 2u);

    // An unknown uid gives null and leaves the rack alone.
    EXPECT_EQ(rack.detachPlugin("c"), nullptr);
    // Moves a module: detach it, then insert the same object at the front.
    rack.addPluginToFront(rack.detachPlugin("b"));
    EXPECT_THAT(uids(), ElementsAre("b", "a"));
}

TEST_F(Rack, TheFactoryMakesATypeOnlyAsItsKindAndWhileRegistered) {
    const auto create = [&](ModuleKind kind, const char* typeId) {
        return Mvn::PluginFactory::instance().createPlugin(kind, typeId, rig.instrument, "x");
    };
    // The id is known, but as an effect; asking for it as another kind gives null. Ids are also
    // case-sensitive.
    EXPECT_EQ(create(ModuleKind::Modulator, "@Probe"), nullptr);
    EXPECT_EQ(create(ModuleKind::Effect, "@probe"), nullptr);

    // Registering a known id again is ignored, so the true given here has no effect on modules
    // made later.
    Mvn::PluginFactory::instance().registerType<Probe>(kProbeInfo, true);
    EXPECT_FALSE(rack.createPlugin("@Probe", "x")->fadesOnBypass()) << "the first registration stands";

    // This drops the registered types as well, so the probes can't be made until registerProbes
    // has run again.
    Fendrel::releaseExecutionners();
    EXPECT_EQ(create(ModuleKind::Effect, "@Probe"), nullptr);
    registerProbes(Mvn::PluginFactory::instance());
    EXPECT_NE(create(ModuleKind::Effect, "@Probe"), nullptr);
}

// The map runs from flag word to type ids, so a changed word shows up under the name of its type.
TEST(Descriptors, KeepTheFlagWordOfEveryType) {
    // Every descriptor's word, bit for bit as the table has always held it, whatever its bits are called.
    const std::map<std::int32_t, std::vector<std::string_view>> typesByWord = {
        {0x0, {"@Layer"}},
        {0x1, {"@MvnInstrument"}},
        {0xa, {"@Anlg", "@WTOSC", "@Halvane", "@TeskelOsc", "@SSAW", "@Noise", "nOffVel", "@LayerGlobalOscParameters"}},
        {0x12, {"@MidiLayerGroupFilter"}},
        {0x16,
         {"@SidechainCompressor", "@SidechainGain", "nCnt", "lSNAP", "@MidiStringArticulation", "@MidiNoteFilter",
          "@MidiPadPlayer", "@MidiStepAnimator", "lppres", "@ModMatrixSlot"}},
        {0x1e, {"@SVF",        "@SVF2",          "@SH101F",    "@QRLFVA1",     "@QRLFSVF",
                "@QRLFKorg35", "@QRLFMoog",      "@QRLFDiode", "@TRF0",        "@TRF",
                "@OTAF",       "@RCSMPL",        "@2PLP",      "@2ZHP",        "@XPANDF",
                "@Wah",        "@RotarySpeaker", "@Phaser",    "@Compressor",  "lLFO",
                "RosslerLfo",  "LorenzLfo",      "@Ramp",      "lInterp",      "lFreeDrawStepper",
                "lMAC",        "@SMO",           "nVSelector", "nValueMapper", "nBitOperator",
                "nVPulse",     "nQMod"}},
        {0x3e, {"@Gain", "@GranularShifter", "@QRDRV", "@QRLMT", "@Pan", "@Bitcrush", "@Slowdown", "@DriveShaper"}},
        {0x4a, {"nVel", "nPAft"}},
        {0x5e, {"@Crossover2", "@Crossover", "@Crossover4", "@MSPR", "lLFX", "@ADSR", "@ADSRxt", "nCC", "nAft"}},
        {0x7e, {"@SampleAndHoldFX"}},
        {0xd4, {"@FxBus"}},
        {0x11e, {"@Chorus"}},
        {0x236, {"@ENVFL", "@RMSEST", "@ZCEXT", "@XTRHPS"}},
        {0x45e, {"@ParallelChain"}},
        {0x80a, {"@Sampler"}},
        {0x1016,
         {"@T7AmpSimulator",
          "@T7AutoTune",
          "@T7Chorus",
          "@T7Compressor",
          "@T7DattorroReverb",
          "@T7DattorroReverbSimplified",
          "@T7Decimator",
          "@T7DeEsser",
          "@T7Delay",
          "@T7DiffuserDelay",
          "@T7DiffusorDelayMKII",
          "@T7DigitalDistortion",
          "@T7DimensionChorus",
          "@T7DiodeClip",
          "@T7Distortion",
          "@T7DJDelay",
          "@T7DoubleVibrato",
          "@T7Dyn3Compressor",
          "@T7DynamicDelay",
          "@T7EconomyReverb",
          "@T7Enhancer",
          "@T7Ensemble",
          "@T7Expander",
          "@T7FilterTapDelay",
          "@T7FinalDelay",
          "@T7Flanger",
          "@T7FrequencyShifter",
          "@T7FuzzWah",
          "@T7Gate",
          "@T7GrainCloud",
          "@T7GraphicEQ",
          "@T7HalfSpeed",
          "@T7HarmonicEQ",
          "@T7Hype",
          "@T7JunoChorus",
          "@T7KillEQ",
          "@T7Maximizer",
          "@T7ModReverb",
          "@T7MultiChorus",
          "@T7MultiTapDelay",
          "@T7NoiseGate",
          "@T7NonLinearReverb",
          "@T7ParametricEQ",
          "@T7Phaser",
          "@T7PitchShift",
          "@T7ProfiledDistortion",
          "@T7ProfiledEQ",
          "@T7Pumper",
          "@T7RotarySpeaker",
          "@T7SafetyLimiter",
          "@T7Spectral",
          "@T7SpringReverb",
          "@T7StereoPanTrim",
          "@T7StereoReverb",
          "@T7StereoReverbSimplified",
          "@T7StereoWidth",
          "@T7Stutter",
          "@T7TalkBox",
          "@T7TapeDelay",
          "@T7ThreeBandEQ",
          "@T7Transient",
          "@T7TubeDrive",
          "@T7VacuumDelay",
          "@T7VintageChorus",
          "@T7VintageFilter",
          "@T7VintageFlanger",
          "@T7VintagePhaser",
          "@T7VintageTremolo",
          "@T7Vinyl",
          "@T7VinylNoise",
          "@T7VocalDoubler",
          "@T7VocalHarmonizer",
          "@T7Vocoder",
          "@T7VolumeMods"}},
        {0x101e, {"@Convolver"}},
        {0x1036, {"@NMDVB"}},
        {0x111e, {"@Delay", "@Granulator", "@FracDelay"}},
        {0x1816, {"@T7AnimatedReverb", "@T7ZudizorMKII", "@T7PitchShifter"}},
    };
    // Counts the ids looked up, for the comparison at the end.
    std::size_t checked = 0;
    for (const auto& [word, typeIds] : typesByWord) {
        for (const std::string_view typeId : typeIds) {
            EXPECT_EQ(Mvn::getPluginInfo(typeId).flags, word) << typeId;
            ++checked;
        }
    }
    // Catches the other direction: a type in the table but not in the map would pass the loop, but
    // makes the sizes differ.
    EXPECT_EQ(checked, Mvn::getPluginInfos().size());
}

} // namespace
