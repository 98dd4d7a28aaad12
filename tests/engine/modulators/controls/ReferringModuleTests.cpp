// The modules that act on, or read from, another module of the instrument.
#include "engine/modulators/Modulators.h"
#include "engine/modulators/routing/MvnQMod.h"
#include "engine/modules/core/MvnQmodSource.h"
#include "engine/modules/layers/MvnLayer.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/ModuleRig.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using Mvn::MvnModulator;
using Mvn::MvnPlugin;

// An effect that QMod can read from. The two names fix the number of its outputs, so index 2 is
// the first invalid one.
class Meter final : public Mvn::MvnEffect, public Mvn::MvnQmodSource {
public:
    explicit Meter(const Mvn::ModuleContext& context) : MvnEffect(context), MvnQmodSource({"Peak", "Mean"}) {}

private:
    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override {
        return makeVoices<Mvn::UtilityVoice>(*this);
    }
};

// Both levels are allowed because a test moves the meter from global to per-voice processing while
// it serves as a source.
constexpr auto kAnyLevel = static_cast<int>(Mvn::ModuleFlag::PerVoice) | static_cast<int>(Mvn::ModuleFlag::Global);
constexpr Mvn::MvnPluginInfo kMeterInfo{Mvn::ModuleKind::Effect, "@TestMeter", "Test Meter", "", kAnyLevel};

void registerTypes(Mvn::PluginFactory& factory) {
    registerRecorders(factory);
    Mvn::registerModulators(factory);
    factory.registerType<Meter>(kMeterInfo);
}

// Works on whichever module is passed and on the calling thread, which the thread tests rely on.
void set(MvnPlugin& module, const char* name, float value) {
    module.setParameter(ParameterId(name).indexIn(module), value);
}

TEST(QMod, OffersItsSourceUntilThatGoesOrRunsPerNote) {
    for (const bool deleted : {true, false}) {
        // A uid that no module has leaves QMod without a source, and the name is not written back
        // into the state.
        ModuleRig rig(registerTypes, "nQMod", {.state = R"({"qmodSourcePlugin": "absent"})"});
        auto& qmod = rig.as<Mvn::MvnQMod>();
        EXPECT_FALSE(rig.state().contains("qmodSourcePlugin"));

        auto& meter = dynamic_cast<Meter&>(rig.add("@TestMeter", {.uid = "meter"}));
        qmod.setSource(&meter);
        meter.renameFromOwner("renamed");
        // The meter was renamed after it was chosen, so the state has to hold its present uid.
        // Together these two calls must find the meter again, or the link below would read
        // nothing.
        ASSERT_TRUE(qmod.setState(rig.state()));
        qmod.afterStateRestored(1);
        rig.link(qmod, rig.add("@TestLevel", {.uid = "level"}), "Value", 1);
        meter.setQmodValue(1, 0.25f);
        EXPECT_EQ(rig.output(1), 0.25f);
        EXPECT_EQ(qmod.getOutputName(1), "Mean");
        EXPECT_EQ(qmod.getOutputName(2), "*** Invalid QMOD ***");

        if (deleted)
            rig.remove(meter);
        else
            meter.setProcessingLevel(Mvn::kPerVoiceLevel);
        // In the second round the meter still exists and still holds 0.25. An output of 0
        // therefore shows that QMod has stopped reading it, not just that the value is gone.
        EXPECT_EQ(qmod.getNumLinks(), 0);
        EXPECT_EQ(qmod.getOutputName(0), "none");
        EXPECT_EQ(rig.output(1), 0.0f);
        EXPECT_FALSE(rig.state().contains("qmodSourcePlugin"));
    }
}

TEST(QMod, LetsGoOfItsSourceWhenAStateIsReadEvenIfRefused) {
    ModuleRig rig(registerTypes, "nQMod");
    auto& qmod = rig.as<Mvn::MvnQMod>();
    qmod.setSource(&rig.add("@TestMeter", {.uid = "meter"}));
    ASSERT_EQ(qmod.getNumModulationOutputs(), 2);
    // An empty object is refused, but the old source is already gone by then. A caller can't take
    // a refusal to mean that the module is unchanged.
    EXPECT_FALSE(qmod.setState(mvnjson::value(mvnjson::Kind::Object)));
    EXPECT_EQ(qmod.getNumModulationOutputs(), 0);
    EXPECT_FALSE(rig.state().contains("qmodSourcePlugin"));
}

TEST(QMod, LetsGoOfASourceThatIsDeletedWithItsLayer) {
    InstrumentRig rig({.registerTypes = registerTypes});
    auto& qmod = dynamic_cast<Mvn::MvnQMod&>(*rig->addModulator("nQMod", "qmod"));
    qmod.setSource(rig->addLayer("layer")->addEffect("@TestMeter", "meter"));
    qmod.addModulationLink(&rig.addRecorder(), Recorder::kGain, 0);
    // Only the layer is named in the request. The meter dies with it, and QMod, which stands
    // outside the layer, must drop both its source and its own link to the recorder.
    rig.hub().removeModuleRequest.fire("layer");
    EXPECT_EQ(qmod.getNumModulationOutputs(), 0);
    EXPECT_EQ(qmod.getNumLinks(), 0);
}

/// The macro stands at 0, so a link from it scales the gain by 1 - "Amount".
class MatrixSlot : public testing::Test {
protected:
    // The rig is declared last but is still built before this body runs, so the matrix
    // configuration is in place when the slot is created. The uids given here are those that the
    // configuration refers to.
    MatrixSlot() {
        rig.load("{}");
        rig->addModulator("lMAC", "macro")->setInstanceName("Knobs");
        rig.addRecorder("gain").setInstanceName("Out");
        rig->addUtility("@ModMatrixSlot", "slot");
    }

    // Mixes usable entries with useless ones: the gain module is no modulator, the macro has no
    // output 4 and the recorder no parameter 500. The bad entries keep their places in the lists,
    // so they still count when a parameter value is turned into an index.
    static std::string configuration() {
        return R"({"sources": [{"uid": "macro", "output": 1}, {"uid": "gain"}, {"uid": "macro", "output": 4}],
                   "targets": [{"uid": "gain", "param": 500}, {"uid": "gain", "param": )" +
               std::to_string(Recorder::kGain) + "}]}";
    }

    // Looks the module up at each call, because loading a state or removing a module can leave an
    // older reference dangling. The uid must exist, as the result is dereferenced unchecked.
    MvnPlugin& module(const char* uid = "slot") { return *rig->findModule(uid); }
    MvnModulator& macro() { return dynamic_cast<MvnModulator&>(module("macro")); }

    // Picks the first source and the second target, the one pair in the configuration that can be
    // linked.
    void connect(const char* slot = "slot") {
        set(module(slot), "Source", 0.17f);
        set(module(slot), "Target", 1.0f);
        rig.render();
    }

    // Gives the modulated gain as a share of the unmodulated one, so 1 means no modulation and an
    // amount of 0.25 gives 0.75. The long render lets a gradual change come to its end before the
    // reading.
    float gainAtAmount(float amount, const char* slot = "slot") {
        set(module(slot), "Amount", amount);
        rig.render(9600);
        return module("gain").getModulatedParameter(Recorder::kGain) / module("gain").getParameter(Recorder::kGain);
    }

    InstrumentRig rig{{.content = {{"modulationMatrixConfig.json", configuration()}}, .registerTypes = registerTypes}};
};

// "None" comes before the listed entries, so three sources make four choices and the index is the
// value times 3, rounded. 0.16 gives 0.48 and stays at "None", 0.17 gives 0.51 and reaches the
// macro, and 0.67 gives 2, the entry that is no modulator.
TEST_F(MatrixSlot, OffersOnlyEntriesThatExist) {
    const std::tuple<int, float, const char*> texts[] = {
        {3, 0.16f, "None"}, {3, 0.17f, "Knobs:V2"}, {3, 0.67f, "None"},         {3, 1.0f, "None"},
        {4, 0.5f, "None"},  {4, 1.0f, "Out:Gain"},  {5, 0.4f, "Center Scaled"}, {10, 0.5f, "Sine"}};
    for (const auto& [parameter, value, text] : texts)
        EXPECT_EQ(module().getParameterDisplay(parameter, value), text) << parameter << ' ' << value;
}

TEST_F(MatrixSlot, KeepsItsOneLinkThroughLoadsAndRebuilds) {
    // Takes the first place in the macro's list, so that the slot's link stands at index 1.
    // Removing "other" later moves it to 0, which a remembered index would miss.
    macro().addModulationLink(rig->addModulator("@TestLevel", "other"), 7, 0);
    connect();
    EXPECT_FALSE(macro().getLinks().isLinkRemovable(1));
    EXPECT_FLOAT_EQ(gainAtAmount(0.25f), 0.75f);

    // The last one sets Source to 0.3, which times 3 is 0.9 and so still means the first source.
    // It must not add a second link.
    const std::function<void()> upheavals[] = {
        [&] { ASSERT_TRUE(rig->setState(rig.state().serialize())); },
        [&] { rig.hub().removeModuleRequest.fire("other"); },
        [&] { macro().rebuildVoices({.notify = true, .startGlobal = true}); },
        [&] { module("gain").rebuildVoices({.notify = true, .startGlobal = true}); },
        [&] { set(module(), "Source", 0.3f); },
    };
    float amount = 0.25f;
    for (const auto& upheaval : upheavals) {
        upheaval();
        // A new amount in each round, from 0.375 to 0.875, proves that the slot still steers its
        // link and that the gain isn't just left over from before.
        amount += 0.125f;
        EXPECT_FLOAT_EQ(gainAtAmount(amount), 1.0f - amount);
    }
    EXPECT_EQ(macro().getNumLinks(), 1);

    set(module(), "Target", 0.0f);
    EXPECT_FLOAT_EQ(gainAtAmount(1.0f), 1.0f);
    EXPECT_EQ(macro().getNumLinks(), 0);
}

TEST_F(MatrixSlot, SteersTheLinkThatItTakesBackWhereverItStands) {
    rig->addModulator("@TestLevel", "other");
    connect();
    // Agrees with the slot's link in target, parameter and source output, but carries 0.9 where
    // the slot holds 0.25. The slot must know it by what agrees and then write its own amount over
    // it.
    const std::string like =
        R"({"uid": "gain", "s": 1, "x": false, "k": 0.9, "p": )" + std::to_string(Recorder::kGain) + "}";
    // The source makes its links anew, the slot's one with other numbers: at its old place, then behind another.
    for (const std::string& before : {std::string(), std::string(R"({"uid": "other", "p": 7, "k": 1},)")}) {
        // The round before ended at 0.5, so the amount is put back before the links are replaced.
        gainAtAmount(0.25f);
        Fendrel::ModulationLinksModel wanted;
        ASSERT_TRUE(wanted.setState("[" + before + like + "]"));
        macro().recreateLinks(wanted);
        // The link looked for is the last one: index 0 in the first round, 1 in the second.
        const int position = macro().getNumLinks() - 1;
        EXPECT_EQ(macro().getLinks().getLinkAmount(position), 0.25f) << before;
        EXPECT_FLOAT_EQ(gainAtAmount(0.5f), 0.5f) << before;
    }
}

TEST_F(MatrixSlot, TwinsKeepTheirOwnLinks) {
    rig->addUtility("@ModMatrixSlot", "twin");
    connect("twin");
    connect();
    // The other slot is still at its initial amount of 1, which alone brings the gain to 0.
    EXPECT_FLOAT_EQ(gainAtAmount(0.5f, "twin"), 0.0f);
    macro().rebuildVoices({.notify = true, .startGlobal = true});
    // The two links multiply: (1 - 0.5) * (1 - 0.25) = 0.375. They differ in nothing but the
    // amount, so after the rebuild each slot must get back its own and not its twin's.
    EXPECT_FLOAT_EQ(gainAtAmount(0.25f), 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(gainAtAmount(0.0f, "twin"), 0.75f);
}

TEST_F(MatrixSlot, FindsTheRestoredLinkOfALayersModulatorAndOutlivesIt) {
    // Makes room for a macro with the same uid inside a layer, which the slot has to find there.
    rig.hub().removeModuleRequest.fire("macro");
    rig.addSoundingLayer("layer").addModulator("lMAC", "macro");
    connect();
    ASSERT_TRUE(rig->setState(rig.state().serialize()));
    gainAtAmount(0.5f);
    // The state brings back the link and the slot asks for the same one. A count of 2 would mean
    // that it was made twice.
    ASSERT_EQ(macro().getNumLinks(), 1);
    EXPECT_EQ(macro().getLinks().getLinkAmount(0), 0.5f);

    // The macro goes with its layer and takes the link along. Clearing the target afterwards must
    // not reach for that link.
    rig.hub().removeModuleRequest.fire("layer");
    set(module(), "Target", 0.0f);
    EXPECT_FLOAT_EQ(gainAtAmount(0.25f), 1.0f);
}

using MatrixSlotThreads = MatrixSlot;

TEST_F(MatrixSlotThreads, LinksOnTheGuiThreadUnlessItIsGone) {
    // Writing the parameters on another thread makes no link yet; it appears once the shell has
    // advanced.
    onOtherThread([&] { connect(); });
    EXPECT_EQ(macro().getNumLinks(), 0);
    rig.content.shell.advance(100);
    EXPECT_EQ(macro().getNumLinks(), 1);

    rig->addUtility("@ModMatrixSlot", "doomed");
    onOtherThread([&] { connect("doomed"); });
    // The slot is removed while its link is still waiting, so the waiting work must notice this
    // and do nothing.
    rig.hub().removeModuleRequest.fire("doomed");
    rig.content.shell.advance(100);
    EXPECT_EQ(macro().getNumLinks(), 1);
}

TEST(PanelPresetControlThreads, AppliesThePresetAtEachWrite) {
    ModuleRig rig(registerTypes, "@TestLevel", {},
                  {.content = {{"panelPresets/@TestLevel/A.json", R"({"programName": "first"})"},
                               {"panelPresets/@TestLevel/B.json", R"({"programName": "second"})"}}});
    MvnPlugin& control = rig.add("lppres", {.state = R"({"targetPlugin": "module"})", .uid = "control"});
    // Index 3 is "Preset". With two presets, 0.5 is already the second and 0.49 still the first.
    EXPECT_EQ(control.getParameterDisplay(3, 0.5f), "B");
    set(control, "Preset", 0.49f);
    EXPECT_EQ(rig->getProgramName(), "first");

    onOtherThread([&] { set(control, "Preset", 1.0f); });
    EXPECT_EQ(rig->getProgramName(), "first");
    rig.project.shell.advance(100);
    EXPECT_EQ(rig->getProgramName(), "second");

    onOtherThread([&] { set(control, "Preset", 0.0f); });
    // The target is deleted between the write and its execution. The control must end up without a
    // target and not apply the preset to a dead module.
    rig.remove(rig.module());
    rig.project.shell.advance(100);
    EXPECT_EQ(control.getParameterDisplay(3, 0.5f), "");
    EXPECT_FALSE(rig.state().contains("targetPlugin"));
}

TEST(PanelPresetControl, LetsGoOfItsTargetWhenAStateIsReadEvenIfRefused) {
    ModuleRig rig(registerTypes, "@TestLevel", {}, {.content = {{"panelPresets/@TestLevel/A.json", "{}"}}});
    MvnPlugin& control = rig.add("lppres", {.state = R"({"targetPlugin": "module"})", .uid = "control"});
    ASSERT_EQ(control.getParameterDisplay(3, 0.0f), "A");
    // As with QMod, a refused state still costs the control its target, so neither the preset
    // names nor the uid remain.
    EXPECT_FALSE(control.setState(mvnjson::value(mvnjson::Kind::Object)));
    EXPECT_EQ(control.getParameterDisplay(3, 0.0f), "");
    mvnjson::value state;
    control.getState(state);
    EXPECT_FALSE(state.contains("targetPlugin"));
}

TEST(PanelPresetControl, AsksATargetWithoutPresetsForTheUnnamedOne) {
    ModuleRig rig(registerTypes, "@TestLevel", {}, {.description = R"({"wantsPanelPresetNotifications": true})"});
    MvnPlugin& control = rig.add("lppres", {.state = R"({"targetPlugin": "module"})", .uid = "control"});
    // Declared before the subscription, whose callback holds a reference to it, so that it is
    // destroyed after it.
    std::vector<std::string> notices;
    const auto subscription = rig.project.shell.events.evaluateScriptRequest.subscribe(
        [&](const std::string& code) { notices.push_back(code); });
    EXPECT_EQ(control.getParameterDisplay(3, 0.5f), "");
    set(control, "Preset", 0.5f);
    EXPECT_THAT(notices, testing::ElementsAre(R"js(plugin.beforePanelPresetChanged("module");)js",
                                              R"js(plugin.whenPanelPresetChanged("module");)js"));
}

TEST(PanelPresetControl, MayBeItsOwnTarget) {
    // The preset writes 1.0 to the very parameter that loads it. The load must neither start
    // another one nor replace the 0.25 that was set.
    ModuleRig rig(registerTypes, "lppres", {.state = R"({"targetPlugin": "module"})"},
                  {.content = {{"panelPresets/lppres/A.json",
                                R"({"programName": "loop", "parameters": [1.0, 0.0, 0.0, 1.0]})"}}});
    rig.set("Preset", 0.25f);
    EXPECT_EQ(rig->getProgramName(), "loop");
    EXPECT_EQ(rig.get("Preset"), 0.25f);
}

} // namespace
