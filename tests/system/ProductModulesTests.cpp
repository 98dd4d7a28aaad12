// The shipped module types, and how those of different families work together.
#include "effects-library/Catalogue.h"
#include "engine/base/json/Parser.h"
#include "engine/base/process/Executionner.h"
#include "engine/effects/utility/GainEffect.h"
#include "plugins/product/ModuleTypes.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/ModuleRig.h"
#include "tests/support/modules/TestModules.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using Mvn::ModuleKind;
using Mvn::MvnPlugin;

// Checks the product's registry as a whole and the places where module families meet. The first
// tests compare the factory with the descriptors and with the panel versions that content may
// require. The others build rigs to compare library effects alone, in a chain and against their
// catalogue, and to see that a feedback effect keeps working when its host module loads a program.
// Those last tests go through reloadProgram, which gives a module its own program back.
void registerAllTypes(Mvn::PluginFactory& factory) {
    Mvn::registerModuleTypes(factory);
    registerTestModules(factory);
}

// The program is taken from the module itself, so whatever differs afterwards comes from the
// loading and not from new content. A failed ASSERT leaves only this helper.
void reloadProgram(MvnPlugin& module) {
    mvnjson::value program(mvnjson::Kind::Object);
    module.getProgramState(program, false);
    ASSERT_TRUE(module.setProgramState(program, false));
}

TEST(ProductModules, AreAllRegisteredAgainAfterTheLastInstanceHasGone) {
    // The rig dies at the end of each call and the next call releases again before it builds, so
    // the second list comes from a fresh registration.
    const auto typesOfNewInstance = [] {
        Fendrel::releaseExecutionners();
        ModuleRig rig(Mvn::registerModuleTypes);
        const Mvn::PluginFactory& factory = Mvn::PluginFactory::instance();
        EXPECT_NE(factory.createPlugin(ModuleKind::Effect, "@T7Chorus", rig.instrument, "x"), nullptr);
        // The id alone is not enough: asked for under the wrong kind, the factory makes nothing.
        EXPECT_EQ(factory.createPlugin(ModuleKind::Modulator, "@T7Chorus", rig.instrument, "x"), nullptr);
        return factory.getTypes();
    };
    // The lists hold descriptor pointers, so the same descriptors must come back in the same
    // order.
    EXPECT_EQ(typesOfNewInstance(), typesOfNewInstance());

    std::vector<std::string_view> absent;
    Mvn::PluginFactory factory;
    Mvn::registerModuleTypes(factory);
    for (const Mvn::MvnPluginInfo& info : Mvn::getPluginInfos()) {
        if (info.kind != ModuleKind::Structure && info.kind != ModuleKind::Oscillator && !factory.findType(info.typeId))
            absent.push_back(info.typeId);
    }
    // These have a descriptor but no factory, in the order of the descriptor table. Registering
    // one of them, or adding a descriptor without a factory, means changing this list.
    EXPECT_THAT(absent, testing::ElementsAre("@2PLP", "@2ZHP", "@XPANDF"));
}

TEST(ProductModules, OfferThePanelVersionsOfTheTypesThatTheyRegister) {
    Fendrel::releaseExecutionners();
    Mvn::registerModuleTypes(Mvn::PluginFactory::instance());
    std::map<ModuleKind, int> counts;
    std::map<std::string, std::int64_t> raised;
    const mvnjson::value versions = Mvn::PluginFactory::instance().getPanelVersions();
    for (const auto& [typeId, version] : versions.asObject()) {
        ++counts[Mvn::getPluginInfo(typeId).kind];
        if (version.asInt64() != 0)
            raised[typeId] = version.asInt64();
    }
    using enum ModuleKind;
    // Exact counts, 150 in all, so adding or removing a registered type means changing them here.
    EXPECT_EQ(counts, (decltype(counts){{Effect, 120}, {Modulator, 23}, {MidiPlayer, 5}, {Utility, 2}}));
    // Only versions other than 0 are collected, so a type missing from this map has version 0.
    EXPECT_EQ(raised, (decltype(raised){{"@Delay", 258}, {"@FracDelay", 1}, {"lFreeDrawStepper", 1}}));

    // Content that needs a type which this build has a descriptor for but cannot make is not playable either.
    const auto fits = [](const char* required) { return Mvn::checkPanelVersions(mvnjson::parseOrNull(required)); };
    EXPECT_TRUE(fits("{}"));
    // A requirement fits up to the version on offer: "@Delay" is at 258, so 258 passes and 259
    // does not.
    EXPECT_TRUE(fits(R"({"@Delay": 258, "@Gain": 0})"));
    EXPECT_FALSE(fits(R"({"@Delay": 259, "@Gain": 0})"));
    for (const char* missing : {"@Unheard", "@Anlg", "@Sampler", "@XPANDF", "@Layer"}) {
        // Each is asked for at version 0 beside "@Gain", which fits, so one type that cannot be
        // made is enough to refuse the whole.
        EXPECT_FALSE(fits(("{\"" + std::string(missing) + "\": 0, \"@Gain\": 0}").c_str())) << missing;
    }
}

TEST(LibraryModule, HasTheEffectsParametersAfterFiveOfItsOwn) {
    for (const Nimb::T7M::CatalogueEntry& entry : Nimb::T7M::effectCatalogue()) {
        const ModuleRig rig(Mvn::registerModuleTypes, entry.typeId);
        // The module's own five parameters take indices 0 to 4, so the effect's first is at 5, as
        // "Rate" is for the chorus below. Presets store parameters by index, so another count
        // would shift their values.
        EXPECT_EQ(rig->getNumParameters(), entry.create(nullptr)->getParameterCount(true) + 5) << entry.typeId;
    }
    EXPECT_EQ(ModuleRig(Mvn::registerModuleTypes, "@T7Chorus")->getParameterName(5), "Rate");
}

TEST(LibraryModule, SoundsTheSameAloneInAChainAsInTheInstrumentsRack) {
    const auto render = [](const std::string& effects) {
        InstrumentRig rig({.description = R"({"isSynth": false, "copyInputsToOutputsBeforeProcessing": true})",
                           .registerTypes = Mvn::registerModuleTypes});
        EXPECT_TRUE(rig.load(R"({"fxs": [)" + effects + "]}"));
        constexpr int kFrames = 4800;
        // The same seeds in each rendering, so that the outputs can be compared sample by sample.
        StereoSignal signal{noise(kFrames, 0.5f, 1), noise(kFrames, 0.5f, 2)};
        StereoSignal out{Signal(kFrames), Signal(kFrames)};
        float* inputs[] = {signal.left.data(), signal.right.data()};
        float* outputs[] = {out.left.data(), out.right.data()};
        rig.settledLevel();
        rig.process(inputs, outputs, kFrames);
        return out;
    };
    const std::string chorus = R"({"path": "@T7Chorus", "uid": "chorus"})";
    const StereoSignal inRack = render(chorus);
    const StereoSignal inChain = render(R"({"path": "@ParallelChain", "uid": "chain", "fxs": [)" + chorus + "]}");

    const auto isNear = [](const Signal& signal) { return testing::Pointwise(testing::FloatNear(1e-6f), signal); };
    EXPECT_THAT(inChain.left, isNear(inRack.left));
    EXPECT_THAT(inChain.right, isNear(inRack.right));
    // Without these two checks the test would also pass if the chorus did nothing or both outputs
    // were silent.
    EXPECT_THAT(render("").left, testing::Not(isNear(inRack.left)));
    EXPECT_THAT(inRack.left, testing::Contains(testing::Gt(0.05f)));
}

TEST(FeedbackEffect, StaysModulatedWhenItsHostLoadsAProgram) {
    ModuleRig rig(registerAllTypes, "@Granulator",
                  {.state = R"({"customFeedbackPlugin": {"path": "@Gain", "uid": "g"}})"});
    MvnPlugin& source = rig.add("@TestLevel", {.parameters = {{"Value", 0.25f}}, .uid = "source"});
    rig.link(source, *rig->getFeedbackPlugin(), "Gain");

    // The program goes to the host module, not to the feedback effect that the link points at.
    reloadProgram(rig.module());
    rig.tick(2);
    // The feedback effect is fetched again after the load, so the check holds for the one that the
    // host has now.
    EXPECT_FLOAT_EQ(rig->getFeedbackPlugin()->getModulatedParameter(Mvn::GainEffect::kGain), 0.125f);
}

TEST(FeedbackEffect, ThatIsAChainRunsItsEffectsWhenItsHostLoadsAProgram) {
    ModuleRig rig(registerAllTypes, "@Granulator", {.state = R"({"customFeedbackPlugin":
        {"path": "@ParallelChain", "uid": "chain", "fxs": [{"path": "@Gain", "uid": "g"}]}})"});
    reloadProgram(rig.module());

    const MvnPlugin* gain = rig.instrument.findModule("g");
    ASSERT_NE(gain, nullptr);
    // Being found by its uid is not enough: the gain needs a voice of its own inside the host's
    // voice to be run.
    EXPECT_NE(rig.voice().findVoiceOfPlugin(gain->getInstanceNumber()), nullptr);
}

} // namespace
