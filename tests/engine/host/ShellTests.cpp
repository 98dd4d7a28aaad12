/*
 * Talks to the shell as a VST host does, with opcodes, parameters, audio, MIDI and idle calls, and
 * checks both its answers and what it tells the host in return. Each test fills in `settings`
 * before start(), since the instance is built there, and then works through `host`, `shell` and
 * `probe`. Time moves only when a test moves it. The last two tests need no instance and read
 * parameter lists directly.
 */
#include "engine/base/process/Executionner.h"
#include "engine/host/shell/UiScaling.h"
#include "platform/os/Screen.h"
#include "tests/engine/host/ShellRig.h"
#include "tests/support/Signals.h"

#include <climits>

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::HasSubstr;

using Shell = ShellRig;
using ShellThreads = ShellRig;

TEST_F(Shell, AnswersFromTheDescription) {
    // At this rate the tail of 1000 is answered as 2000, by the ratio 88200 / 44100, while the
    // initial delay stays at 5.
    settings.sampleRate = 88200;
    start(R"({"vstid": "Ab12", "vendorName": "Us", "productName": "It", "vendorVersion": 7, "numOutputs": 4,
              "isSynth": false, "pluginCategory": 1, "tailSize": 1000, "initialDelay": 5, "canDo": ["fly"]})");
    const AEffect& effect = host->effect();
    EXPECT_EQ(effect.uniqueID, fourCharCode("Ab12"));
    EXPECT_EQ(effect.flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_THAT((std::array{effect.numInputs, effect.numOutputs, effect.numParams, effect.initialDelay}),
                ElementsAre(2, 4, 2, 5));
    EXPECT_EQ(host->text(effGetEffectName) + host->text(effGetVendorString) + host->text(effGetProductString),
              "ProbeUsIt");
    for (const auto& [opcode, answer] : {std::pair{effGetVendorVersion, 7},
                                         {effGetPlugCategory, 1},
                                         {effGetTailSize, 2000},
                                         {effGetNumMidiInputChannels, 16},
                                         {effGetNumMidiOutputChannels, 16}})
        EXPECT_EQ(host->dispatch(opcode), answer) << opcode;

    char fly[] = "fly", swim[] = "swim";
    EXPECT_EQ(host->dispatch(effCanDo, 0, 0, fly), 1);
    EXPECT_EQ(host->dispatch(effCanDo, 0, 0, swim), 0);

    VstPinProperties pin;
    // Flags 3 mean active and stereo, 1 means active alone. Input 2 is one past the last of two
    // and is refused; output 3 is the last of four, and its label counts from one.
    EXPECT_TRUE(host->dispatch(effGetInputProperties, 0, 0, &pin) && pin.flags == 3);
    EXPECT_FALSE(host->dispatch(effGetInputProperties, 2, 0, &pin));
    EXPECT_TRUE(host->dispatch(effGetOutputProperties, 3, 0, &pin) && pin.flags == 1);
    EXPECT_STREQ(pin.label, "Out4");

    // A VST program name has room for 24 characters with its terminator, so 23 of the 30 remain.
    // Index 1 is past the only program and gives an empty text.
    probe->setProgramName(std::string(30, 'n'));
    EXPECT_EQ(host->text(effGetProgramNameIndexed, 0), std::string(23, 'n'));
    EXPECT_EQ(host->text(effGetProgramNameIndexed, 1), "");

    start(R"({"vstid": "abc", "tailSize": 1})");
    // An id that is not four bytes long gives 0.
    EXPECT_EQ(host->effect().uniqueID, 0);
    EXPECT_TRUE(host->effect().flags & effFlagsNoSoundInStop && host->effect().flags & effFlagsIsSynth);
    // In UTF-8 the last letter takes two bytes, C3 A9, which makes four in all. As a signed char
    // A9 widens to FFFFFFA9, and joining it with OR sets every higher bit, whatever the first
    // three bytes were.
    start(R"({"vstid": "abé"})");
    EXPECT_EQ(static_cast<std::uint32_t>(host->effect().uniqueID), 0xFFFFFFA9);
}

TEST_F(Shell, KeepsAParameterThatCannotBeAutomatedFromTheHost) {
    std::vector<std::pair<int, int>> told;
    // Runs for each callback to the host. It notes automation and edit calls and returns nullopt,
    // so it answers none of them itself.
    settings.intercept = [&](const Host::Request& request) {
        if (request.opcode == audioMasterAutomate || request.opcode >= audioMasterBeginEdit)
            told.emplace_back(request.opcode, request.index);
        return std::nullopt;
    };
    start();
    for (const int index : {0, 1})
        host->setParameter(index, 0.079f);
    EXPECT_EQ(host->text(effGetParamDisplay, 0), "007");
    // Parameter 1 does not keep 0.079 but moves to a step of its own.
    EXPECT_EQ(host->parameter(1), 0.125f);
    EXPECT_EQ(host->text(effGetParamName, 0), "A name that is too long");

    // Index 2 is past the last parameter and is refused. Index 1 is accepted although it cannot be
    // automated: it takes the value 0.5 and the plug-in sees its edit begin and end.
    for (const int index : {0, 1, 2}) {
        EXPECT_EQ(shell->beginEdit(index), index < 2);
        shell->setParameterAutomated(index, 0.5f);
        EXPECT_EQ(shell->endEdit(index), index < 2);
    }
    EXPECT_EQ(host->parameter(1), 0.5f);
    using Told = std::pair<int, int>;
    // Only parameter 0 reaches the host, in the order begin, automate, end; nothing about
    // parameter 1 may show up here.
    EXPECT_THAT(told,
                ElementsAre(Told(audioMasterBeginEdit, 0), Told(audioMasterAutomate, 0), Told(audioMasterEndEdit, 0)));
    EXPECT_THAT(probe->takeNotes(), ElementsAre("begin 0", "end 0", "begin 1", "end 1"));
}

TEST_F(Shell, ChoosesTheLargestScaleThatFitsUnlessTheUserHasChosen) {
    constexpr auto kScalable = R"({"uiScales": [1, 1.5, 2], "uiScalesFolders": ["a", "b", "c"],
                                   "editorWidth": 800, "editorHeight": 600})";
    // The 800 by 600 editor is 1200 by 900 at 1.5, which fits this screen, but 1600 by 1200 at 2,
    // which is too high. So 1.5 and its folder "b" are chosen when the user has set nothing.
    Fendrel::overrideScreenSize(Fendrel::ScreenSize{1920, 1080});
    const struct {
        const char *configuration, *description, *stored, *folder;
    } cases[] = {{"{}", kScalable, "1.500000", "b"},
                 {R"({"scaling": "-1"})", kScalable, "1.500000", "b"},
                 {R"({"scaling": " 2x", "scalingFolder": "mine"})", kScalable, "2.000000", "mine"},
                 {R"({"scalingFolder": "old"})", R"({"uiScales": [2]})", "1.000000", ""}};
    // A stored "-1" counts as no choice, " 2x" is read as 2 despite the space and the letter, and
    // the user's folder "mine" goes before "c". In the last case the description has no folders,
    // and the stored "old" is dropped.
    for (const auto& each : cases) {
        // Has to be written before start(), which reads it and writes the chosen scale back.
        folder.write("config.json", each.configuration);
        start(each.description);
        EXPECT_THAT(folder.read("config.json"), HasSubstr(each.stored));
        EXPECT_EQ(Fendrel::getUiScaling().factor, std::stof(each.stored));
        EXPECT_EQ(Fendrel::getUiScaling().folder, each.folder);
        host.reset();
    }
    // The override outlives the instances, so later tests would see this screen size if it stayed.
    Fendrel::overrideScreenSize({});
}

TEST_F(Shell, OnlyTheLastInstanceFreesTheSingletons) {
    // A type local to this test gives an Executionner of its own, which no other code can have
    // created.
    struct Singleton {};
    start();
    auto other = instantiate();
    const auto instances = Fendrel::VstPlugin::getInstances();
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0]->getConfiguration(), instances[1]->getConfiguration());

    // get() creates the singleton, while find() only looks, so the checks below do not bring it
    // back to life themselves.
    Fendrel::Executionner<Singleton>::get();
    host.reset();
    EXPECT_NE(Fendrel::Executionner<Singleton>::find(), nullptr);
    other.reset();
    EXPECT_EQ(Fendrel::Executionner<Singleton>::find(), nullptr);
}

TEST_F(Shell, TicksAnOpenEditor) {
    int displayUpdates = 0;
    settings.intercept = [&](const Host::Request& request) {
        displayUpdates += request.opcode == audioMasterUpdateDisplay;
        return std::nullopt;
    };
    start();
    std::vector<bool> activity;
    const auto led = shell->getLocalEvents().midiInputActivity.subscribe([&](bool on) { activity.push_back(on); });

    EXPECT_TRUE(host->openEditor(nullptr));
    // Leaves a state waiting, so the first tick has to load it while the editor is open.
    onOtherThread([&] { host->setChunk(""); });
    // Notes arrive in both rounds but the light is reported only once, as it tells changes alone.
    // The run of 50 without a note then turns it off.
    for (int tick = 0; tick < 2; ++tick) {
        host->sendMidi({0x90, 60, 100});
        host->process({Signal(8)});
        time.run(50);
    }
    EXPECT_THAT(activity, ElementsAre(true));
    time.run(50);
    EXPECT_THAT(activity, ElementsAre(true, false));
    EXPECT_EQ(displayUpdates, 1);
    EXPECT_EQ(host->dispatch(effVendorSpecific, fourCharCode("stCA"), fourCharCode("Whee")), 1);

    host->closeEditor();
    time.run(100);
    // One "idle" for each of the three runs of 50 and none for the 100 after closing, so a closed
    // editor is no longer ticked. The wheel message comes in through the vendor opcode, and the
    // editor saves before it closes.
    EXPECT_THAT(editorNotes, ElementsAre("resume", "open", "apply", "idle", "idle", "idle", "wheel", "save", "close"));

    // A host may close the plug-in over an open editor.
    host->dispatch(effEditOpen);
    host.reset();
    EXPECT_EQ(editorNotes.back(), "close");
}

TEST_F(Shell, SurvivesAnyOpcodeWithAnyIndex) {
    start();
    const std::string state = host->chunk();
    // Starts below the first opcode and goes on past the last, so unknown ones must be taken too.
    for (int opcode = -2; opcode < 90; ++opcode) {
        for (const int index : {INT_MIN, -1, 0, 1, 2, INT_MAX}) {
            alignas(8) char buffer[1024] = {};
            // These three would end the instance or change its state, and the final comparison
            // needs both intact.
            if (opcode == effClose || opcode == effSetChunk || opcode == effSetProgramName)
                continue;
            // Every opcode comes once without a pointer and once with a zeroed buffer.
            host->dispatch(opcode, index);
            host->dispatch(opcode, index, 0, buffer);
        }
    }
    // A huge block size must neither break the next block of 64 samples nor alter the sound, which
    // the probe passes through.
    host->dispatch(effSetBlockSize, 0, INT_MAX);
    EXPECT_EQ(host->process({constant(64, 1)})[0], constant(64, 1));
    EXPECT_EQ(host->chunk(), state);
}

TEST_F(ShellThreads, GuiWorkFollowsTheThreadThatIdlesUs) {
    if (!Fendrel::kGuiTimersNeedPumping)
        GTEST_SKIP() << "The message loop drives the timers.";
    start();
    probe->takesNotes = false;

    // Whoever has the role touches this without a lock, so the thread sanitizer sees any overlap.
    int guiWork = 0;
    const auto call = shell->getMainTimer().scheduleCall(0, [&] {
        EXPECT_TRUE(Fendrel::isUiThread());
        return ++guiWork > 0;
    });
    const auto listener = shell->getLocalEvents().tempoChanged.subscribe([&](float) { ++guiWork; });

    // Makes the timer due without running it, so the idle call on the other thread has to do the
    // work, and isUiThread() must hold there.
    time.skip(1);
    onOtherThread([&] { host->dispatch(effIdle); });
    EXPECT_EQ(guiWork, 1);

    // The thread gets its own copy of `step`, since the parameter is gone once this returns. Being
    // jthreads, the four below join at the end of the test, before the subscriptions and the
    // counter that they use are destroyed.
    const auto repeat = [](auto step) {
        return std::jthread([step] {
            for (int i = 0; i < 300; ++i)
                step();
        });
    };
    const auto idler = repeat([&] {
        time.skip(1);
        host->dispatch(effIdle);
    });
    const auto editor = repeat([&] {
        for (const auto opcode : {effEditOpen, effEditIdle, effEditClose})
            host->dispatch(opcode);
    });
    // Writes and loads states from a thread that neither idles nor opens the editor.
    const auto saver = repeat([&] { host->setChunk(host->chunk()); });
    const auto audio = repeat([&] {
        // A new tempo for each block gives tempoChanged a reason to fire while the other threads
        // run.
        host->transport().tempo += 0.125;
        host->process({Signal(16)});
    });
}

TEST(EngineParameters, ReadsPropertiesOnlyWhereTheFlagsAnnounceThem) {
    using enum Mvn::EngineParameters::Flag;
    Mvn::EngineParameters list;
    // The flags are bits: 37 sets 0, 2 and 5, while 26 sets 1, 3 and 4, so the two entries share
    // none. The first entry's "mi1" is not announced and its minimum stays 0; "mi2", "si2" and
    // "di" are announced and read.
    EXPECT_EQ(list.parse(R"({"p": [{"fl": 37, "sf1": 0.5, "mi1": 3}, {"fl": 26, "mi2": 7, "si2": 4, "di": 9},
                                   {"n": "Third", "cba": false}]})"),
              "");
    ASSERT_EQ(list.getNumParameters(), 3);
    // Asks for a negative flag too, which must answer false.
    for (int flag = -1; flag <= 5; ++flag)
        EXPECT_EQ(list.hasFlag(0, flag), flag == kUsesFloatSteps || flag == kIsSwitch) << flag;
    const auto &first = *list.findEntry(0), &second = *list.findEntry(1);
    EXPECT_TRUE(first.floatStep == 0.5f && first.integerMinimum == 0 && !first.displayIndex);
    EXPECT_TRUE(second.integerMaximum == 7 && second.largeIntegerStep == 4 && second.displayIndex == 9);
    // Index 3 is one past the last and gives an empty name, so the sum is the third name alone.
    EXPECT_EQ(list.getParameterName(2) + list.getParameterName(3), "Third");
    // An entry that says nothing can be automated, one with "cba" false cannot, and neither can an
    // index without an entry.
    EXPECT_TRUE(list.canBeAutomated(0) && !list.canBeAutomated(2) && !list.canBeAutomated(3));

    // Parsing replaces the old list, even when the new text has no entries under "p".
    list.parse(R"({"q": [{}]})");
    EXPECT_EQ(list.getNumParameters(), 0);
}

TEST(EngineParameters, ReportsAMissingFile) {
    // Has to exist before the list is built, as it collects the message that the constructor
    // raises.
    const MessageLog boxes;
    const TemporaryFolder content;
    EXPECT_EQ(Mvn::EngineParameters(content.path()).getNumParameters(), 0);
    EXPECT_THAT(boxes.lines(),
                ElementsAre("Morvane Engine: parameters.json in " + content.path() + ": empty or missing"));
}

} // namespace
