/*
 * Drives the plug-in through its VST2 host interface with content written for the test, and checks
 * the sound, the parameters, the saved chunk and the message boxes that come out. A test first
 * prepares content, settings and parts, and then instantiates or starts the host, because these
 * are read on the way up. Scripts run through evaluate(), and time passes for timers when the test
 * moves it. The last two tests add threads that save, automate and play while the test's own
 * thread runs scripts.
 */
#include "engine/base/midi/MidiKeyboardState.h"
#include "tests/support/Rendezvous.h"
#include "tests/support/product/TestProduct.h"
#include "tests/support/shell/TestShell.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::StartsWith;

struct Product : testing::Test, TestProduct {};
using ProductThreads = Product;

TEST_F(Product, WithoutContentIsASilentPlugIn) {
    host = instantiate();
    // The folder is reported before the file, and both boxes appear although the plug-in still
    // comes up without parameters and plays silence.
    EXPECT_THAT(boxes.lines(), ElementsAre(AllOf(StartsWith("Morvane Engine: Folder "), EndsWith("mvnz is missing")),
                                           "Morvane Engine: File " + folder.path("data.mvnz") + " is missing"));
    EXPECT_EQ(host->effect().numParams, 0);
    EXPECT_THAT(render(constant(64, 1.0f)), Each(0.0f));
    EXPECT_EQ(host->chunk(), Fendrel::kPlaceholderState);
    EXPECT_EQ(host->text(effGetProgramName), "Default");
}

TEST_F(Product, PlaysTheSameFromAFolderAndAnArchive) {
    content.write("pluginDescription.json.win", R"({"name": "B", "inputLevelScaling": 0.5, "outputLevelScaling": 3})");
    const auto expectItPlays = [this] {
        host = instantiate();
        EXPECT_EQ(host->text(effGetEffectName) + host->text(effGetProgramName), "BInit");
        EXPECT_EQ(host->parameter(0), 0.5f);
        // The input 0.5 is scaled by 0.5, passes the gain, which is 1 at parameter 0.5, and is
        // scaled by 3, which gives 0.75. The last of 24000 frames is taken so that the level has
        // settled.
        EXPECT_NEAR(render(constant(24000, 0.5f)).back(), 0.75f, 1e-3f);
        host.reset();
    };
    const std::string archive = writeArchive(folder, "data.mvnz", content.getFiles());
    expectItPlays();
    // The archive has to go first, since a folder cannot be created under the name of an existing
    // file.
    std::remove(archive.c_str());
    writeFolder(folder, "data.mvnz", content.getFiles());
    expectItPlays();
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(Product, OpensOnceAndAnswersBeforeThat) {
    // Nothing defines fail(), so this script ends in a ReferenceError. The box from b.js then
    // shows that one failing script does not keep the next from running.
    content.write("scripts/a.js", "fail();");
    content.write("scripts/b.js", "alert('hello');");
    // Leaves the plug-in instantiated but not opened, so that the calls up to open() meet an
    // engine without running scripts.
    settings.start = false;
    start();
    host->setParameter(0, 1.0f);
    // A value set before opening is dropped, while the parameter's name is already known.
    EXPECT_EQ(host->parameter(0), 0.0f);
    EXPECT_EQ(host->text(effGetParamName) + host->text(effGetParamDisplay), "Level");
    EXPECT_EQ(host->dispatch(effCanBeAutomated), 1);
    EXPECT_THAT(render(constant(64, 1.0f)), Each(0.0f));

    host->open();
    // A second open must not run the scripts again, or the list below would hold more than two
    // boxes.
    host->open();
    EXPECT_THAT(boxes.lines(), ElementsAre(StartsWith("Script Error: ReferenceError"), EndsWith(": hello")));
    evaluate("alert('later')");
    EXPECT_EQ(boxes.lines().back(), "Test: later");
}

TEST_F(Product, SurvivesAFailedOpenAndAFailedEditor) {
    parts.bindScriptClasses = [](mvnbind::Context&) { throw std::runtime_error("no classes"); };
    parts.createEditor = [](Mvn::EngineVst&) -> std::unique_ptr<Fendrel::IPluginEditor> { throw std::bad_alloc(); };
    start();
    // The text of the exception becomes the text of the box, and the host still gets an instance
    // it can call.
    EXPECT_THAT(boxes.lines(), ElementsAre("Morvane Engine: no classes"));
    EXPECT_FALSE(host->editorRect());
    // Whatever it throws.
    parts.createEditor = [](Mvn::EngineVst&) -> std::unique_ptr<Fendrel::IPluginEditor> { throw 1; };
    // An int is no std::exception, so a handler for that type alone would let it through to the
    // host.
    start();
    EXPECT_FALSE(host->editorRect());
    // The usual host calls must stay harmless after the failed start: a parameter, a chunk,
    // passing time and a block, which comes out silent.
    host->setParameter(0, 1.0f);
    host->setChunk(TestContent::gainState(1.0f));
    time.run(100);
    EXPECT_THAT(render(constant(64, 1.0f)), Each(0.0f));
}

TEST_F(Product, TellsAStandaloneHostItsContentFolder) {
    start();
    char path[260] = {};
    // The question differs from the next one in its value alone, and gets 0 instead of the
    // identifying answer.
    EXPECT_EQ(host->dispatch(effVendorSpecific, fourCharCode("MVN?"), fourCharCode("mvn1"), path), 0);
    EXPECT_EQ(host->dispatch(effVendorSpecific, fourCharCode("MVN?"), fourCharCode("mvn0"), path),
              fourCharCode("MVN!"));
    // The answer lies below the test's folder and is not that folder itself.
    EXPECT_THAT(path, AllOf(StartsWith(folder.path()), testing::Not(folder.path())));
    EXPECT_EQ(evaluate("plugin.installDirectory"), path);
}

TEST_F(Product, RecordsKeysAndWheels) {
    start();
    // Key 62 stays down at velocity 90, while 60 is pressed and released. Controller 1 goes to its
    // top, 127, and the pitch bend to its lowest position, which reads as 0.
    for (const Host::MidiMessage message :
         {Host::MidiMessage{0x90, 62, 90}, {0x90, 60, 100}, {0x80, 60, 0}, {0xB0, 1, 127}, {0xE0, 0, 0}})
        host->sendMidi(message);
    render(Signal(64));

    const Fendrel::MidiKeyboardState& keys = *engine().getKeyboardState();
    // The last note remains 60 after its release, although 62 is still held.
    EXPECT_TRUE(keys.getVelocity(62) == 90 && !keys.isHeld(60) && keys.getLastNote() == 60);
    EXPECT_EQ(engine().getModWheelValue(), 1.0f);
    EXPECT_EQ(engine().getPitchBendValue(), 0.0f);
    host->setSampleRate(96000);
    render(Signal(64));
    // Key 62 never got a note-off: the change of sample rate has released it.
    EXPECT_FALSE(keys.isHeld(62));
}

TEST_F(Product, ClosedUnderAScriptsBoxItEndsWhenTheScriptHasReturned) {
    content.write("scripts/main.js", R"(function ask() {
                                            plugin.whenPresetChanged = null;
                                            alert('close');
                                            plugin.setParameterAutomated(level, 1);
                                            alert(plugin.getModule('gain').uid);
                                            return '';
                                        })");
    // Three ways by which the host's own call leads into ask(): a timer, a loaded chunk and a
    // changed parameter. In each, the box closes the plug-in while that call is still on the
    // stack.
    const std::pair<const char*, std::function<void()>> waysIn[] = {
        {"plugin.createTimer('ask()', 0)", [this] { time.jump(200); }},
        {"plugin.whenPresetChanged = ask", [this] { host->setChunk(TestContent::gainState(0.5f)); }},
        {"plugin.wantParametersNotifications = true; plugin.whenParameterChanged = ask",
         [this] { host->setParameter(0, 0.5f); }},
    };
    settings.intercept = [](const auto& request) -> std::optional<std::intptr_t> {
        EXPECT_NE(request.opcode, audioMasterAutomate) << "the host that has closed the plug-in is still called";
        return std::nullopt;
    };
    for (const auto& [script, enter] : waysIn) {
        SCOPED_TRACE(script);
        start();
        evaluate(script);
        // Belongs to the engine's timer, so it stays scheduled for as long as the engine lives,
        // and tells from outside when the engine has ended.
        const auto lifeSign = engine().getMainTimer().scheduleCall(1000, [] { return true; });
        std::vector<std::string> shown;
        const auto log = Fendrel::interceptMessages([&](const Fendrel::Message& message) {
            // Closes the plug-in inside the script's first box. At the second box the host is
            // already gone and this does nothing, yet the engine must still be alive for the
            // script to finish.
            host.reset();
            EXPECT_TRUE(lifeSign.isScheduled());
            shown.push_back(message.text);
            return 0;
        });
        enter();
        Fendrel::interceptMessages(log);
        // The second box shows that the script could still reach a module after the close, and the
        // life sign then shows that the engine ended once the script had returned.
        EXPECT_THAT(shown, ElementsAre("close", "gain"));
        EXPECT_FALSE(lifeSign.isScheduled());
    }
}

TEST_F(ProductThreads, AWorkerSavesWhileAScriptWritesTextsOrShowsABox) {
    start();
    std::atomic<bool> isDone = false;
    std::jthread saver([&] {
        while (!isDone) {
            EXPECT_THAT(host->chunk(), testing::HasSubstr("@MvnInstrument"));
            std::this_thread::yield();
        }
    });
    // The texts grow from 1 to 300 characters, so the strings are replaced again and again while
    // the other thread reads them to save.
    evaluate(R"(for (var i = 0, gain = plugin.getModule('gain'); i < 300; ++i) {
                    var text = new Array(i + 2).join('x');
                    plugin.instrument.stash = gain.stash = gain.presetName = gain.instanceName = text;
                    plugin.instrument.tags = [text, text];
                })");
    isDone = true;
    saver.join();

    std::string saved;
    const auto log = Fendrel::interceptMessages([&](const Fendrel::Message&) {
        // Saves while the script is held up in its box, so saving must not wait for the script to
        // end. The text set just before the box has to be included.
        onOtherThread([&] { saved = host->chunk(); });
        return 0;
    });
    evaluate("gain.stash = 'before the box'; alert('')");
    Fendrel::interceptMessages(log);
    EXPECT_THAT(saved, testing::HasSubstr("before the box"));
}

TEST_F(ProductThreads, PlaysAutomatesSavesAndLoadsAtOnce) {
    // The empty handler makes the parameter changes below reach script code as well.
    content.write("scripts/main.js", R"(plugin.wantParametersNotifications = true;
                                        plugin.whenParameterChanged = function () {};)");
    settings.blockSize = 64;
    start();
    evaluate("plugin.saveUserPreset('Mine')");

    // Each thread takes a few steps in every round, so that none starves the others.
    constexpr int kRounds = 30;
    // Four take part: the three threads below and this one. It is declared before them, so it
    // outlives the threads, which join as they are destroyed.
    Testing::Barrier roundBegins(4);
    const auto alongside = [&](auto step) {
        return std::jthread([&roundBegins, step] {
            for (int round = 0; round < kRounds; ++round) {
                roundBegins.arriveAndWait();
                for (int count = 0; count < 20; ++count) {
                    step();
                    std::this_thread::yield();
                }
            }
        });
    };
    const auto audio = alongside([&] {
        host->setParameter(0, 0.25f);
        host->sendMidi({0x90, 60, 100});
        EXPECT_TRUE(allFinite(render(constant(64, 1.0f))));
    });
    const auto automation = alongside([&] {
        host->setParameter(0, 0.75f);
        host->text(effGetParamDisplay);
        host->text(effGetProgramName);
    });
    const auto saver = alongside([&] { EXPECT_THAT(host->chunk(), testing::HasSubstr("@MvnInstrument")); });

    for (int round = 0; round < kRounds; ++round) {
        roundBegins.arriveAndWait();
        // Oversampling flips between 0 and 1. The final 'done' comes back only if none of the
        // statements before it has thrown.
        EXPECT_EQ(evaluate(R"(plugin.sendNoteOn(0, 64, 1); plugin.loadUserPreset('Mine.mvnp'); plugin.stash = 'x';
                              plugin.removeModule('gain'); plugin.oversampling = 1 - plugin.oversampling; 'done')"),
                  "done");
        onOtherThread([&] { host->setChunk(TestContent::gainState(0.5f)); });
        time.run(1);
    }
}

} // namespace
