/*
 * Follows parameter values from the host to the sound, to scripts, to the editor's events and into
 * saved states. Writes come from the test's own thread, from another thread that plays the audio
 * thread, and during an edit. The tests pin when each listener hears of them: at once, at the next
 * tick or after the next rendered block. Content files are written before start(), which builds
 * the product from them.
 */
#include "engine/modules/instrument/MvnInstrument.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/product/TestProduct.h"
#include "tests/support/shell/ProbeEditor.h"
#include "tests/support/shell/TestShell.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::Pair;
using testing::StartsWith;

struct ProductParameters : testing::Test, TestProduct {
    /// The gain's parameter, followed by records that are mapped to nothing.
    void defineParameters(int count) {
        // A count of 3 gives the level record followed by two empty ones, so index 0 is the one
        // that moves the sound.
        std::string records = '[' + TestContent::levelParameter();
        for (int index = 1; index < count; ++index)
            records += ",{}";
        content.write("parameters.json", records + ']');
    }

    void listenFromScripts() {
        content.write("scripts/main.js", R"(var heard = []; plugin.wantParametersNotifications = true;
            plugin.whenParameterChanged = function (index, value) { heard.push(index + ':' + value); };)");
    }
};

TEST_F(ProductParameters, DriveTheSoundAndShowTheModulesText) {
    start();
    host->setParameter(0, 0.25f);
    EXPECT_EQ(host->text(effGetParamDisplay), "-6.0 dB");
    // Rendering 24000 samples lets the glide end: 0.25 stands for -6 dB, a factor of about 0.5.
    EXPECT_NEAR(render(constant(24000, 1.0f)).back(), 0.5f, 1e-3f);
}

TEST_F(ProductParameters, HaveFixedTextsAtSomeIndices) {
    // One more than 73, the highest index in the table.
    defineParameters(74);
    start();
    const struct {
        int index;
        float value;
        const char* text;
    } cases[] = {{17, 0.5f, "ON"}, {72, 0.49f, "OFF"}, {47, 1, "Up"},      {51, 0, "Flanger"},       {36, 0, "2"},
                 {36, 1, "1/128"}, {73, 9, "1/128"},   {41, 0.4f, "Hold"}, {71, 0.125f, "One-shot"}, {18, 1, ""}};
    for (const auto& [index, value, text] : cases) {
        host->setParameter(index, value);
        EXPECT_EQ(host->text(effGetParamDisplay, index), text) << index;
    }
}

TEST_F(ProductParameters, ReachScriptsOnTheGuiThreadWithoutAllocatingOnTheAudioThread) {
    defineParameters(4);
    listenFromScripts();
    start();
    host->setParameter(2, 1.0f);
    EXPECT_EQ(evaluate("heard.splice(0)"), "2:1");

    // Made outside the counted call, so that their memory is not counted.
    Signal left(512), right(512);
    float* channels[] = {left.data(), right.data()};
    onOtherThread([&] {
        const auto automateAndPlay = [&] {
            host->setParameter(3, 0.5f);
            host->setParameter(0, 0.25f);
            host->process(channels, channels, 512);
        };
        EXPECT_EQ(countAllocations(automateAndPlay), 0u);
    });
    EXPECT_EQ(evaluate("heard"), "");
    time.run(1);
    EXPECT_EQ(evaluate("heard.splice(0)"), "3:0.5,0:0.25");

    onOtherThread([&] {
        // No tick comes between these writes. Whatever becomes of the repeats, the last write must
        // still reach the script.
        for (int write = 0; write < 11000; ++write)
            host->setParameter(1, 0.0f);
        host->setParameter(2, 0.75f);
    });
    time.run(1);
    EXPECT_EQ(evaluate("heard.pop()"), "2:0.75");
}

TEST_F(ProductParameters, WriteThatMeetsAnEditLandsAfterIt) {
    start();
    {
        // This thread holds the lock while another writes. The host reads its value back at once,
        // but the module keeps 0.0 dB until the edit is over and a block is rendered.
        const Mvn::EditLock::Edit edit(engine().getInstrument()->getEditLock());
        onOtherThread([&] { host->setParameter(0, 0.25f); });
        EXPECT_EQ(host->parameter(0), 0.25f);
        EXPECT_EQ(host->text(effGetParamDisplay), "0.0 dB");
    }
    onOtherThread([&] { EXPECT_NEAR(render(constant(24000, 1.0f)).back(), 0.5f, 1e-3f); });
}

TEST_F(ProductParameters, OnlyTheBeginningOfAnEditRunsAScript) {
    start();
    // None of these three runs a script, or the list below would hold more than one error.
    EXPECT_TRUE(engine().beginEdit(-1) && engine().beginEdit(1) && engine().endEdit(0));
    EXPECT_TRUE(engine().beginEdit(0));
    EXPECT_THAT(boxes.lines(), ElementsAre(StartsWith("Script Error: ReferenceError")));

    evaluate("var edited; function beginEdit(index) { edited = index; }");
    engine().beginEdit(0);
    EXPECT_EQ(evaluate("edited"), "0");
}

TEST_F(ProductParameters, EditorTickAnnouncesChangesAndResetsTriggers) {
    // Static, so that the lambda can use it without a capture and it outlives an editor that goes
    // down with the fixture.
    static std::vector<std::string> editorNotes;
    parts.createEditor = [](Mvn::EngineVst&) -> std::unique_ptr<Fendrel::IPluginEditor> {
        return std::make_unique<ProbeEditor>(editorNotes);
    };
    content.write("parameters.json", R"([{}, {"fl": 1, "tr": true}])");
    start();
    std::vector<std::pair<int, float>> announced;
    int idles = 0;
    // Declared after the variables that its callbacks write to, so it is destroyed before them.
    mvnevents::ScopedCallbacksHolder held;
    held.subscribe(engine().getLocalEvents().parameterChanged, [&](int i, float x) { announced.emplace_back(i, x); });
    held.subscribe(engine().getLocalEvents().uiIdle, [&] { ++idles; });
    host->openEditor(nullptr);

    host->setParameter(1, 1.0f);
    host->setParameter(0, 0.5f);
    // Changes are told in order of index, not of writing. The trigger stays at 1 until a block has
    // been rendered, and a tick after that announces its fall to 0. Six idles in a run of 150 come
    // to one in 25.
    time.run(50);
    EXPECT_EQ(host->parameter(1), 1.0f);
    render(Signal(512));
    time.run(100);
    EXPECT_THAT(announced, ElementsAre(Pair(0, 0.5f), Pair(1, 1.0f), Pair(1, 0.0f)));
    EXPECT_EQ(idles, 6);
}

// A host that loads a project and plays at once hears the project from its first sample, and not a glide out of
// the values that came before it.
TEST_F(ProductParameters, AStateOfHostValuesIsHeardFromItsFirstSample) {
    content.describe(R"({"savePresetsAsParameters": true})");
    for (const bool playedBefore : {false, true}) {
        start();
        if (playedBefore)
            render(constant(4800, 1.0f));
        host->setChunk(TestContent::state(R"({"params": [0.25]})"));
        const Signal heard = render(constant(64, 1.0f));
        EXPECT_NEAR(heard.front(), 0.5f, 1e-3f) << playedBefore;
        EXPECT_NEAR(heard.back(), 0.5f, 1e-3f) << playedBefore;
    }
}

TEST_F(ProductParameters, StateOfHostValuesKeepsThoseThatAreMappedToNothing) {
    content.describe(R"({"savePresetsAsParameters": true})");
    defineParameters(2);
    start();
    host->setParameter(0, 0.25f);
    // Index 1 moves no module, so its value can come back only from the host values in the chunk.
    host->setParameter(1, 0.75f);

    const auto other = instantiate();
    other->setChunk(host->chunk());
    EXPECT_EQ(other->parameter(0), 0.25f);
    EXPECT_EQ(other->parameter(1), 0.75f);
}

} // namespace
