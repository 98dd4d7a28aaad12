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
    ~Rack() override { rack.removeAll(true); }

    std::vector<std::string> uids() const {
        std::vector<std::string> names;
        for (const Mvn::MvnEffect* effect : rack.read())
            names.push_back(effect->getUid());
        return names;
    }

    std::size_t numModulesAlive() { return rig.instrument.getPluginRegistry().size(); }

    ModuleRig rig{registerProbes};
    Mvn::MvnPluginRack<Mvn::MvnEffect> rack{rig.instrument};
};

TEST_F(Rack, LoadsWhatItCanAndDeletesTheRest) {
    rack.addPlugin("@Probe", "old");
    EXPECT_FALSE(rack.setState("{}"));
    EXPECT_THAT(uids(), ElementsAre("old"));

    EXPECT_TRUE(rack.setState(R"([{"path": "@Probe", "uid": "a"}, 7, {"uid": "pathless"}, {"path": "@No", "uid": "b"},
                                  {"path": "@Probe"}, {"path": "@Fader", "uid": "a"}])"));
    EXPECT_THAT(uids(), ElementsAre("a", "a_"));
    EXPECT_EQ(numModulesAlive(), 2u);

    const std::string saved = rack.getStateAsString();
    rack.setState("[]");
    EXPECT_EQ(numModulesAlive(), 0u);
    rack.setState(saved);
    EXPECT_EQ(rack.getStateAsString(), saved);
}

TEST_F(Rack, ExpandsClones) {
    rack.setState(R"([{"path": "@Probe", "uid": "Env", "numClones": 2}, {"path": "@Probe", "uid": "A[1]x[1]",
                       "numClones": 1}, {"path": "@Probe", "uid": "One", "numClones": -1}])");
    EXPECT_THAT(uids(), ElementsAre("Env", "Env[2]", "Env[3]", "A[1]x[1]", "A[2]x[1]", "One"));
}

TEST(RackState, ClonesReferToEachOtherAndAreLimited) {
    std::vector<mvnjson::value> states;
    const auto collect = [&](const mvnjson::value& state) { states.push_back(state); };
    Mvn::forEachModuleState(
        mvnjson::parseOrNull(R"([{"path": "p", "uid": "Env", "numClones": 1000000000, "links": [{"uid": "Osc"}]}])")
            .asArray(),
        collect);
    ASSERT_EQ(states.size(), 257u);
    EXPECT_EQ(states[2], mvnjson::parseOrNull(R"({"path": "p", "uid": "Env[3]", "numClones": 1000000000,
        "links": [{"uid": "Osc[3]"}], "clonedFrom_": "Env", "cloneIndex_": 2, "editorCollapsed": true})"));
}

TEST_F(Rack, ReplacesAModuleOfTheSameUidInPlace) {
    rack.addPlugin("@Probe", "a");
    rack.addPlugin("@Probe", "b");
    EXPECT_EQ(rack.addPlugin("@No", "a"), nullptr);
    EXPECT_THAT(uids(), ElementsAre("a", "b"));

    const Mvn::MvnEffect* fader = rack.addPlugin("@Fader", "a");
    EXPECT_THAT(uids(), ElementsAre("a", "b"));
    EXPECT_EQ(rack.read()[0], fader);
    EXPECT_EQ(fader->getInstanceName(), "Fader");
    EXPECT_EQ(fader->getProcessingLevel(), 1);
    EXPECT_EQ(numModulesAlive(), 2u);

    EXPECT_EQ(rack.detachPlugin("c"), nullptr);
    rack.addPluginToFront(rack.detachPlugin("b"));
    EXPECT_THAT(uids(), ElementsAre("b", "a"));
}

TEST_F(Rack, TheFactoryMakesATypeOnlyAsItsKindAndWhileRegistered) {
    const auto create = [&](ModuleKind kind, const char* typeId) {
        return Mvn::PluginFactory::instance().createPlugin(kind, typeId, rig.instrument, "x");
    };
    EXPECT_EQ(create(ModuleKind::Modulator, "@Probe"), nullptr);
    EXPECT_EQ(create(ModuleKind::Effect, "@probe"), nullptr);

    Mvn::PluginFactory::instance().registerType<Probe>(kProbeInfo, true);
    EXPECT_FALSE(rack.createPlugin("@Probe", "x")->fadesOnBypass()) << "the first registration stands";

    Fendrel::releaseExecutionners();
    EXPECT_EQ(create(ModuleKind::Effect, "@Probe"), nullptr);
    registerProbes(Mvn::PluginFactory::instance());
    EXPECT_NE(create(ModuleKind::Effect, "@Probe"), nullptr);
}

TEST(PanelVersions, NameEveryTypeThatContentMayUse) {
    const mvnjson::value versions = Mvn::getPanelVersions();
    std::map<ModuleKind, int> counts;
    std::map<std::string, int> raised;
    for (const auto& [typeId, version] : versions.asObject()) {
        ++counts[Mvn::getPluginInfo(typeId).kind];
        if (version != mvnjson::value(0))
            raised[typeId] = version.asInt();
    }
    using enum ModuleKind;
    EXPECT_EQ(counts,
              (decltype(counts){{Oscillator, 7}, {Effect, 123}, {Modulator, 23}, {MidiPlayer, 5}, {Utility, 2}}));
    EXPECT_EQ(raised, (decltype(raised){{"@Delay", 258}, {"@FracDelay", 1}, {"lFreeDrawStepper", 1}}));
}

} // namespace
