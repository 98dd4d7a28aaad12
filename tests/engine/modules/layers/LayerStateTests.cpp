/*
 * Checks that a layer's state, its program form and its set of modules hold up when saved, loaded,
 * edited and cleared. Each test builds a LayerRig, changes the layer, and reads the result as
 * JSON, through getters or as sound. The constant "@TestOsc" gives 1.0 per note and an
 * "@TestOffset" adds 1.0 where it runs, so a settled level shows which modules run and for how
 * many notes. A direct setState is followed by afterStateRestored for 0 and then 1, the same order
 * as in the rig's constructor.
 */
#include "engine/modules/layers/LayerScripts.h"
#include "engine/modules/script/ModuleScripts.h"
#include "tests/engine/modules/layers/LayerRig.h"
#include "tests/support/script/Scripts.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using Mvn::MvnPlugin;
using testing::ElementsAre;

// The modules refer to one another by uid: "env" is the main envelope and links to "each", so a
// load that renames modules has to rename these references too. One note settles at 2.0, which is
// 1.0 from "osc" plus 1.0 from "each".
constexpr const char* kContent = R"(
    "oscs": [{"path": "@TestOsc", "uid": "osc", "instanceName": "Tone", "pluginSettings": {"constant": true}}],
    "fxs": [{"path": "@TestOffset", "uid": "each", "processingLevel": 0}],
    "mods": [{"path": "@TestEnvelope", "uid": "env", "instanceName": "Shape", "links": [{"uid": "each", "p": 3, "k": 1}]}],
    "midiPlayers": [{"path": "@TestEcho", "uid": "echo"}], "mainEnv": "env", "numClones": 2, "exclusiveZone": 5)";

// Keeps the order of the list, which ElementsAre compares as well.
std::vector<std::string> uidsIn(const mvnjson::value& list) {
    std::vector<std::string> uids;
    for (const mvnjson::value& module : list.asArray())
        uids.push_back(module.getString("uid"));
    return uids;
}

TEST(LayerState, ComesBackWhole) {
    LayerRig rig({}, kContent);
    const mvnjson::value saved = rig.state();
    EXPECT_EQ(saved.getString("path"), "@MvnLayer");
    EXPECT_EQ(saved.getInt("numClones"), 2);
    EXPECT_EQ(saved.get("pluginSettings").getInt("exclusiveZone"), 5);
    EXPECT_FALSE(saved.get("pluginSettings").getBool("fineTuneRange50", true));
    // A newly made layer starts with true, while a state that lacks the key, like the rig's empty
    // "pluginSettings", loads as false.
    EXPECT_TRUE(Mvn::MvnLayer::create(rig.host.instrument, "new")->getLayerSettings().fineTuneRange50);

    // This note is sounding while the state is replaced. The level of 2.0 at the end is that of
    // one note, so the earlier note must not live on beside the later one.
    rig.noteOn(60);
    ASSERT_TRUE(rig->setState(saved));
    rig->afterStateRestored(0);
    rig->afterStateRestored(1);
    EXPECT_EQ(rig.state().serialize(), saved.serialize());
    rig.noteOn(60);
    EXPECT_FLOAT_EQ(rig.settle(), 2.0f);
}

TEST(LayerState, ReadsTheOlderListsForEachLevel) {
    LayerRig rig({}, R"("fxs": [{"path": "@TestOffset", "uid": "delay"}],
        "filters": [{"path": "@TestOffset", "uid": "filter", "processingLevel": 0}],
        "gmods": [{"path": "@TestLevel", "uid": "lfo"}], "mods": [{"path": "@TestEnvelope", "uid": "env"}],
        "mainEnv": "lfo")");
    const mvnjson::value saved = rig.state();
    // Entries of the older "filters" list go ahead of those from "fxs", and "gmods" are appended
    // to "mods".
    EXPECT_THAT(uidsIn(saved.get("fxs").get("a")), ElementsAre("filter", "delay"));
    EXPECT_THAT(uidsIn(saved.get("mods")), ElementsAre("env", "lfo"));
    // An "lfo" from "gmods" is not taken as main envelope. The fallback "absent" tells an empty
    // stored name from a key that was not written.
    EXPECT_EQ(saved.getString("mainEnv", "absent"), "");
    EXPECT_EQ(rig.module("filter").getOwnerLayer(), rig.layer.get());
}

TEST(LayerState, AProgramGetsFreshUidsAndARefusedOneChangesNothing) {
    LayerRig rig({}, kContent);
    mvnjson::value program(mvnjson::Kind::Object);
    rig->getProgramState(program, false);
    // The same program is loaded twice. The second prefix replaces the first instead of being
    // added to it, and the link target follows its module's new uid.
    for (const char* prefix : {"_1_", "_2_"}) {
        ASSERT_TRUE(rig->setProgramState(program, false));
        EXPECT_EQ(rig->getMainEnvelope()->getUid(), prefix + std::string("env"));
        EXPECT_EQ(rig->getMainEnvelope()->getLinks().getLinkTarget(0), prefix + std::string("each"));
    }

    rig.noteOn(60);
    EXPECT_FALSE(rig->setProgramState(mvnjson::value(7), false));
    // A program that names only an origin is accepted, unlike the number above, yet the sounding
    // note still settles at 2.0 after both.
    EXPECT_TRUE(rig->setProgramState(mvnjson::parseOrNull(R"({"clonedFrom": "other"})"), false));
    EXPECT_FLOAT_EQ(rig.settle(), 2.0f);
}

// The content is loaded in full and the modules are marked as clones, but saving writes the origin
// and index in place of the path, clone count and oscillators.
TEST(LayerState, ACloneStoresOnlyItsOrigin) {
    LayerRig rig({}, kContent + std::string(R"(, "clonedFrom_": "first", "cloneIndex_": 2)"));
    EXPECT_TRUE(rig.module("osc").isClone());
    const mvnjson::value saved = rig.state();
    EXPECT_EQ(saved.getString("clonedFrom"), "first");
    EXPECT_EQ(saved.getInt("cloneIndex"), 2);
    for (const char* key : {"path", "numClones", "oscs"})
        EXPECT_FALSE(saved.contains(key)) << key;
}

TEST(LayerModules, AreAddedReplacedAndCopiedAtTheirLevels) {
    LayerRig rig;
    EXPECT_EQ(rig->addEffect("@Unknown", "fx"), nullptr);
    rig->addEffect("@TestOffset", "fx");
    // Adding under a uid already in use replaces the module. With no notes on, the layer-wide
    // offset gives 1.0, where two of them would give 2.0.
    MvnPlugin* const effect = rig->addEffect("@TestOffset", "fx");
    EXPECT_FLOAT_EQ(rig.settle(), 1.0f);

    effect->setProcessingLevel(Mvn::kPerVoiceLevel);
    effect->setSealed(true);
    // The copy takes over the per-voice level but not the seal. Two notes then give 2 * (1 + 1 +
    // 1) = 6; a copy that ran once for the layer would give 5.
    MvnPlugin* const copy = effect->duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isSealed());
    MvnPlugin* const envelope = rig->addModulator("@TestEnvelope", "env");
    rig->addModulator("@TestEnvelope", "second");
    // The first envelope added becomes the main one, and a second does not displace it.
    EXPECT_EQ(rig->getMainEnvelope(), envelope);

    rig.noteOn(60);
    rig.noteOn(62);
    EXPECT_FLOAT_EQ(rig.settle(), 6.0f);
    EXPECT_EQ(rig.host.allocations(), 0u);

    rig->setSealed(true);
    EXPECT_TRUE(copy->isSealed());
    EXPECT_FALSE(envelope->isSealed());
    EXPECT_NEAR(rig->getTotalCpuCost(), 16.0f * (0.3f + 0.2f / 128.0f), 1e-4f);
}

TEST(LayerModules, ClearingAnnouncesEachAndLeavesTheLayerUsable) {
    LayerRig rig({}, kContent);
    // Renaming comes before the subscription and the clearing, so the layer's own parameter module
    // is announced under the new name.
    ASSERT_TRUE(rig->renameFromOwner("lead"));
    std::vector<std::string> announced;
    const auto subscription =
        rig->getPluginEvents().removeModuleRequest.subscribe([&](const std::string& uid) { announced.push_back(uid); });

    rig.noteOn(60);
    rig->clearModules(true);
    EXPECT_THAT(announced, testing::UnorderedElementsAre("osc", "each", "env", "echo", "lead.oscGlobalParameters"));
    rig->shutup(false);
    // A note on the emptied layer must be harmless and silent, as no oscillator is left.
    rig.noteOn(60);
    EXPECT_EQ(rig.settle(), 0.0f);
}

TEST(LayerScripts, ReachTheLayersOwnMembers) {
    const auto context = mvnbind::Context::create();
    LayerRig rig({}, kContent);
    Mvn::bindModuleScriptApi(*context);
    Mvn::bindLayerScriptApi(*context);
    context->setGlobal("layer", rig.layer.get());

    // The scripts build on each other's effects: the zone goes from the loaded 5 to 6, and the
    // last one switches the layer off, which the saved state below must show.
    expectScripts(*context, {
                                {"layer.polyphony = 0; layer.polyphony", "1"},
                                {"layer.polyphony = 1000; layer.polyphony", "64"},
                                {"layer.exclusiveZone += 1; layer.exclusiveZone", "6"},
                                {"layer.layerEnvelope === layer.getModuleByName('Shape')", "true"},
                                {"layer.layerEnvelope.numLinks", "1"},
                                {"layer.getModuleByName('Nobody')", "null"},
                                {"layer.enabled = false; layer.getParameter(3)", "1"},
                            });
    EXPECT_TRUE(rig.state().getBool("isOff"));
    EXPECT_THAT(evaluate(*context, "layer.layerEnvelope = null"), testing::HasSubstr("Error"));
}

} // namespace
