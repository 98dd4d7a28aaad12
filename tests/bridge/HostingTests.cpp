/*
 * Runs the bridge that hosts a VST 2 effect in JUCE against a fake effect and checks both
 * directions of the talk between them. A test sets the effect's record and its answers per opcode,
 * then start() makes the bridge, so whatever opening reads has to be set first. What the bridge
 * sent is looked up with received(), while askHost() plays the effect calling its host. The later
 * tests move closing, parameter changes and blocks to other threads, and those that count locks
 * are built only with TESTS_COUNT_LOCKS.
 */
#include "bridge/effect/SpeakerArrangement.h"
#include "tests/support/bridge/FakeEffect.h"
#include "tests/support/bridge/LockCounter.h"

#include <future>

namespace {

using namespace Testing;
using namespace testing;
using Layout = juce::AudioChannelSet;

using Hosting = Bridged;
using HostingThreads = Bridged;

TEST_F(Hosting, OpensTheEffectTwiceAndClosesItOnce) {
    std::vector<std::intptr_t> automationStates;
    effect.answers[effOpen] = [&](const Call&) {
        // The reported state tells the two openings apart, 1 in the first and 0 in the second.
        // emplace_back returns the stored value, so the second opening is also answered with 0,
        // and the bridge must come up all the same.
        return automationStates.emplace_back(effect.askHost(audioMasterGetAutomationState));
    };
    effect.record.initialDelay = 64;
    start(16);
    EXPECT_THAT(automationStates, ElementsAre(1, 0));
    // Opening raises the block size of 16 to 32 for the effect, while the bridge itself goes on
    // reporting 16.
    EXPECT_THAT(effect.received(effSetBlockSize), ElementsAre(32, 32));
    EXPECT_THAT(effect.received(effConnectOutput, &Call::index), ElementsAre(1, 0));
    EXPECT_EQ(bridge->getBlockSize(), 16);
    EXPECT_EQ(bridge->getLatencySamples(), 64);
    EXPECT_EQ(juce::ModuleHandle::countLiveHandles(), 1u);

    bridge->prepareToPlay(48000, 512);
    // Drops the calls made by opening and preparing, so that the list below holds just what
    // destruction sends: a lone effClose, although the bridge was never released.
    effect.calls.clear();
    bridge.reset();
    EXPECT_THAT(effect.takeOpcodes(), ElementsAre(effClose));
    EXPECT_EQ(juce::ModuleHandle::countLiveHandles(), 0u);
}

TEST_F(Hosting, KeepsAwayFromWhatIsNoEffect) {
    start();
    // The bridge from the first start has to go while the magic is already wrong, so the empty
    // call list covers its removal as well as the refused opening.
    effect.record.magic = 0;
    effect.calls.clear();
    start();
    EXPECT_EQ(bridge, nullptr);
    EXPECT_THAT(effect.calls, IsEmpty());

    // An entry point can fail by returning null or by throwing. Either way create() gives null and
    // the module handle opened for it must be released again.
    const juce::ModuleHandle::Entry entries[] = {[](audioMasterCallback) -> AEffect* { return nullptr; },
                                                 [](audioMasterCallback) -> AEffect* { throw std::bad_alloc(); }};
    for (const auto& entry : entries)
        EXPECT_EQ(juce::MVNVSTPluginInstance::create(entry, 44100, 512, {}, "TARVO"), nullptr);
    EXPECT_EQ(juce::ModuleHandle::countLiveHandles(), 0u);
}

TEST_F(Hosting, DescribesTheEffect) {
    effect.answers[effGetPlugCategory] = [](const Call&) { return kPlugCategRoomFx; };
    // An exception thrown inside the effect must end in the bridge and not reach the caller of
    // getName().
    effect.answers[effGetProductString] = [](const Call&) -> std::intptr_t { throw std::bad_alloc(); };
    start();
    EXPECT_EQ(bridge->getName(), "");
    EXPECT_EQ(bridge->getPluginDescription().category, "Reverb");

    const std::pair<int, const char*> versions[] = {{0, ""},           {7, "7.0.0.0"},       {257, "0.2.5.7"},
                                                    {1100, "1.1.0.0"}, {23456, "2.3.4.5"},   {0x010203, "1.2.3.0"},
                                                    {-1, ""},          {10203004, "1.2.3.4"}};
    for (const auto& [version, text] : versions) {
        // The answer changes without a new start, so each description has to ask the effect again.
        // The number is copied because the answer stays with the effect after the table is gone.
        effect.answers[effGetVendorVersion] = [number = version](const Call&) { return number; };
        EXPECT_EQ(bridge->getPluginDescription().version, text);
    }
}

TEST_F(Hosting, AnswersAsAHost) {
    start();
    bridge->prepareToPlay(48000, 256);
    bridge->setNonRealtime(true);
    EXPECT_EQ(effect.askHost(audioMasterVersion), 2400);
    EXPECT_EQ(effect.askHost(audioMasterGetSampleRate), 48000);
    EXPECT_EQ(effect.askHost(audioMasterGetBlockSize), 256);
    // 4 is the offline process level of VST 2 and follows from setNonRealtime(true).
    EXPECT_EQ(effect.askHost(audioMasterGetCurrentProcessLevel), 4);
    // Zero stands for connected in this call, so pin 1 is connected and pin 2 is not.
    EXPECT_EQ(effect.askHost(audioMasterPinConnected, 1), 0);
    EXPECT_EQ(effect.askHost(audioMasterPinConnected, 2), 1);
    EXPECT_EQ(effect.askHost(audioMasterSizeWindow, 100, 100), 1);

    // Only the exact word counts: another case or a mere beginning of it is refused. The strings
    // are copied because the host call takes a writable pointer.
    for (std::string ability : {"sendVstTimeInfo", "isMvnHost", "SendVstTimeInfo", "sendVstTime"})
        EXPECT_EQ(effect.askHost(audioMasterCanDo, 0, 0, ability.data()), ability == "sendVstTimeInfo");
    char product[64] = {};
    EXPECT_EQ(effect.askHost(audioMasterGetProductString, 0, 0, product), 1);
    EXPECT_STREQ(product, "Juce VST Host");
}

TEST_F(Hosting, IdlesTheEffectOnRequest) {
    start();
    // A nonzero answer asks for another idle call and zero ends the series, so one request leads
    // to two calls. They may arrive later through the message loop, hence the wait.
    effect.answers[effIdle] = [&](const Call&) { return effect.received(effIdle).size() < 2; };
    effect.askHost(audioMasterNeedIdle);
    EXPECT_TRUE(runUntil([&] { return effect.received(effIdle).size() == 2; }));
}

// Writes all notifications into one string, so that comparing it checks their order as well as
// their values. A full edit of parameter 1 reads "<1 0.5 1> ".
struct HostLog : juce::AudioProcessorListener {
    using Processor = juce::AudioProcessor;
    void audioProcessorParameterChanged(Processor*, int, float value) override { log << value << ' '; }
    void audioProcessorParameterChangeGestureBegin(Processor*, int index) override { log << '<' << index << ' '; }
    void audioProcessorParameterChangeGestureEnd(Processor*, int index) override { log << index << "> "; }
    void audioProcessorChanged(Processor*, const ChangeDetails& change) override {
        log << (change.latencyChanged ? "latency " : "") << (change.programChanged ? "program " : "");
    }
    juce::String log;
};

TEST_F(Hosting, PassesTheEffectsChangesToTheHost) {
    HostLog host;
    start();
    bridge->addListener(&host);
    // Of these indices only 1 belongs to a parameter. The edits of -1 and 2 must leave nothing in
    // the log.
    for (const int index : {-1, 1, 2})
        for (const auto opcode : {audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit})
            effect.askHost(opcode, index, 0, nullptr, 0.5f);

    effect.askHost(audioMasterUpdateDisplay);
    // Lets the effect ask for idle time while a call into it is still running. The pending display
    // update must not be delivered from there, or "program" would stand before "latency" in the
    // log.
    effect.answers[effGetTailSize] = [&](const Call&) { return effect.askHost(audioMasterIdle); };
    bridge->getTailLengthSeconds();
    effect.record.initialDelay = 3;
    effect.askHost(audioMasterIOChanged);
    effect.askHost(audioMasterIdle);
    EXPECT_EQ(host.log, "<1 0.5 1> latency program ");
    // The log is destroyed before the fixture's bridge, which must not be left with a pointer to
    // it.
    bridge->removeListener(&host);
}

TEST_F(Hosting, OffersTheParametersAndTheBypass) {
    effect.abilities = {"bypass"};
    effect.answers[effGetParamName] = effect.answers[effGetParamDisplay] = [](const Call& call) {
        copyVstText(static_cast<char*>(call.ptr), call.opcode == effGetParamName ? " Resonance " : "45 \xB0", 24);
        return 0;
    };
    start();
    auto& second = *bridge->getHostedParameter(1);
    EXPECT_EQ(second.getParameterID(), "1");
    // The name is trimmed but not shortened to the three characters asked for, unlike the value
    // text below, where 0.25 becomes 0.2.
    EXPECT_EQ(second.getName(3), "Resonance");
    EXPECT_EQ(second.getCurrentValueAsText().toStdString(), "45 °");
    EXPECT_EQ(second.getText(0.25f, 3), "0.2");
    EXPECT_EQ(second.getValueForText("is 0.75 dB"), 0.75f);
    EXPECT_TRUE(second.isMetaParameter());
    // Three values make one write: 0.9 gets through, 0.2 is no change, and the next float above
    // 0.9 is too close to count as one.
    for (const float value : {0.2f, 0.9f, std::nextafter(0.9f, 1.0f)})
        second.setValue(value);
    EXPECT_EQ(effect.parameterWrites, 1);
    EXPECT_EQ(second.getValue(), 0.9f);

    // Each text flips the state, so that each one shows up as a call. Case does not matter, 2 is
    // on like any nonzero number here, and a word without meaning such as abc is off.
    for (const char* text : {"YES", "0", "2", "abc", "True", "off"})
        bridge->getBypassParameter()->setValue(bridge->getBypassParameter()->getValueForText(text));
    EXPECT_THAT(effect.received(effSetBypass), ElementsAre(1, 0, 1, 0, 1, 0));
}

TEST_F(Hosting, MakesBusesOfPins) {
    struct Case {
        int inputs;
        std::vector<std::int32_t> pinFlags;
        const char* buses;
    };
    // A stereo pin takes the next pin into its bus, so the flags of that one do not matter. In the
    // third case pin 2 is marked stereo but has no partner left and becomes mono. A speaker
    // arrangement claims six pins at once, and without any pin properties all inputs form one
    // discrete bus.
    const Case cases[] = {{2, {kVstPinIsStereo, 0}, "0:Stereo "},
                          {2, {0, 0}, "0:Mono 1:Mono "},
                          {3, {kVstPinIsStereo, 0, kVstPinIsStereo}, "0:Stereo 2:Mono "},
                          {6, {kVstPinUseSpeaker}, "0:5.1 Surround "},
                          {3, {}, "Input:Discrete #3 "},
                          {0, {}, ""}};
    for (const Case& test : cases) {
        effect.record.numInputs = test.inputs;
        effect.answers[effGetInputProperties] = [&](const Call& call) {
            // A pin beyond the list gets no properties, which is how the discrete case and the
            // pins after a 5.1 bus are answered.
            if (call.index >= std::ssize(test.pinFlags))
                return 0;
            *static_cast<VstPinProperties*>(call.ptr) = {.label = {static_cast<char>('0' + call.index)},
                                                         .flags = test.pinFlags[call.index],
                                                         .arrangementType = kSpeakerArr51};
            return 1;
        };
        start();
        juce::String buses;
        // getBus() returns null past the last bus, which ends the loop.
        for (int index = 0; const auto* bus = bridge->getBus(true, index); ++index)
            buses << bus->getName() << ':' << bus->getCurrentLayout().getDescription() << ' ';
        EXPECT_EQ(buses, test.buses);

        auto layout = bridge->getBusesLayout();
        EXPECT_TRUE(bridge->checkBusesLayoutSupported(layout));
        // The effect's pins set the layout, so the bridge accepts its own and refuses a different
        // output.
        layout.outputBuses.set(0, Layout::quadraphonic());
        EXPECT_FALSE(bridge->checkBusesLayoutSupported(layout));
    }
}

TEST(SpeakerArrangements, TranslateBothWays) {
    // Indexed by arrangement type, starting with mono at 0. at() throws if the range of types
    // outgrows the table.
    constexpr std::array kChannelCounts{1, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4, 4, 5, 5, 5,
                                        6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 12};
    for (int type = kSpeakerArrMono; type <= kSpeakerArr102; ++type) {
        Bridge::SpeakerArrangement arrangement(Bridge::layoutOf(type, 0));
        // Coming back to the same type means that no two types may share a layout, even where
        // their channel counts are equal.
        EXPECT_EQ(arrangement.get()->type, type);
        EXPECT_EQ(arrangement.get()->numChannels, kChannelCounts.at(type)) << type;
    }
    EXPECT_EQ(Bridge::SpeakerArrangement(Layout::create7point1()).get()->type, kSpeakerArr71Music);
    EXPECT_EQ(Bridge::SpeakerArrangement(Layout::stereo()).get()->speakers[1].type, kSpeakerR);
    EXPECT_EQ(Bridge::SpeakerArrangement(Layout::discreteChannels(40)).get()->type, kSpeakerArrUserDefined);
}

TEST_F(HostingThreads, ClosesOnTheMessageThreadWhileThatRuns) {
    std::atomic<std::thread::id> closer;
    effect.answers[effClose] = [&](const Call&) { return (closer = std::this_thread::get_id(), 1); };
    start();
    std::thread deleter([&] { bridge.reset(); });
    // The messages have to run before join(). Closing is handed to this thread, which could not do
    // it while blocked in the join.
    EXPECT_TRUE(runUntil([&] { return closer != std::thread::id(); }));
    deleter.join();
    EXPECT_EQ(closer, std::this_thread::get_id());

    start();
    // With the loop stopped, closing must happen on the deleting thread, since this one sits in
    // join() and would never answer. closer still holds this thread's id from the first round, so
    // a missing close fails the check too.
    juce::MessageManager::getInstance()->stopDispatchLoop();
    std::thread([&] { bridge.reset(); }).join();
    EXPECT_NE(closer, std::this_thread::get_id());
    // Gives the posted quit message up to a second to be handled here, so that it does not linger.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
}

TEST_F(HostingThreads, PlaysAndAutomatesDuringASlowCall) {
    start();
    bridge->prepareToPlay(48000, 64);
    effect.answers[effGetTailSize] = [&](const Call&) {
        // The join keeps the effect's call open until the other thread is done. A lock held by the
        // bridge during that call and needed by setValue() or processBlock() would hang the test.
        std::thread([&] {
            juce::AudioBuffer<float> block(2, 64);
            juce::MidiBuffer midi;
            block.clear();
            bridge->getParameters()[0]->setValue(1.0f);
            bridge->processBlock(block, midi);
        }).join();
        // 24000 samples at 48000 Hz make the half second expected below.
        return 24000;
    };
    EXPECT_EQ(bridge->getTailLengthSeconds(), 0.5);
    EXPECT_EQ(effect.program().values[0], 1.0f);
}

#if TESTS_COUNT_LOCKS
TEST_F(HostingThreads, AutomatesBypassesAndPlaysWithoutALock) {
    effect.abilities = {"bypass", "receiveVstMidiEvent"};
    // What the effect sends back from within the block, on its thread.
    effect.answers[effProcessEvents] = [&](const Call& call) {
        return effect.askHost(audioMasterProcessEvents, 0, 0, call.ptr);
    };
    start();
    bridge->prepareToPlay(48000, 64);
    juce::AudioProcessorParameter& parameter = *bridge->getParameters()[0];
    juce::AudioProcessorParameter& bypass = *bridge->getBypassParameter();
    // Taken after prepareToPlay(), which writes parameters of its own.
    const int writesBefore = effect.parameterWrites;
    juce::AudioBuffer<float> block(2, 64);
    juce::MidiBuffer midi;
    // Reserves the storage up front, so that adding a note in the counted span needs no
    // allocation. clear() keeps it for the next round.
    midi.ensureSize(256);

    std::thread([&] {
        for (int round = 0; round < 4; ++round) {
            const int before = countLocksOfThisThread();
            parameter.setValue(0.25f * static_cast<float>(round));
            bypass.setValue(round % 2 == 0 ? 1.0f : 0.0f);
            block.clear();
            midi.addEvent(juce::MidiMessage::noteOn(1, 60 + round, 1.0f), 8);
            bridge->processBlock(block, midi);
            EXPECT_EQ(midi.getNumEvents(), 1) << round;
            bridge->processBlockBypassed(block, midi);
            EXPECT_EQ(midi.getNumEvents(), 1) << round;
            midi.clear();
            EXPECT_EQ(countLocksOfThisThread(), before) << round;
        }
    }).join();
    EXPECT_EQ(effect.program().values[0], 0.75f);
    EXPECT_EQ(effect.parameterWrites - writesBefore, 4);
    // Both the bypass parameter and the two kinds of block can switch the effect, so the exact
    // sequence is left open.
    EXPECT_THAT(effect.received(effSetBypass), Contains(1));
}

TEST_F(HostingThreads, AutomatesWithoutALockOnAThreadThatWasTheMessageThread) {
    start();
    juce::AudioProcessorParameter& parameter = *bridge->getParameters()[0];
    juce::MessageManager& messages = *juce::MessageManager::getInstance();
    // Another thread takes over the role and ends, which leaves this one an ordinary thread that
    // used to be the message thread.
    std::thread([&] { messages.setCurrentThreadAsMessageThread(); }).join();
    for (const float value : {0.25f, 0.5f, 0.75f}) {
        const int before = countLocksOfThisThread();
        parameter.setValue(value);
        // Only the first change after the switch may take a lock, and just one.
        EXPECT_LE(countLocksOfThisThread() - before, value == 0.25f ? 1 : 0) << value;
    }
    // Gives the role back, as closing the bridge and later tests count on this thread having it.
    messages.setCurrentThreadAsMessageThread();
    EXPECT_EQ(effect.program().values[0], 0.75f);
}

TEST_F(HostingThreads, PassesOnWithoutALockWhatTheEffectSendsAsABlockBypassesIt) {
    effect.abilities = {"bypass"};
    VstMidiEvent allNotesOff{.midiData = {0xB0, 123, 0, 0}};
    VstEvents list{.numEvents = 1, .events = {reinterpret_cast<VstEvent*>(&allNotesOff)}};
    // The effect sends its event while it is being switched, so the event has to land in the
    // buffer of the block that caused the switch.
    effect.answers[effSetBypass] = [&](const Call&) { return effect.askHost(audioMasterProcessEvents, 0, 0, &list); };
    start();
    bridge->prepareToPlay(48000, 64);
    juce::AudioBuffer<float> block(2, 64);
    juce::MidiBuffer midi;
    midi.ensureSize(256);

    std::thread([&] {
        for (const bool isBypassed : {true, false}) {
            const int before = countLocksOfThisThread();
            block.clear();
            if (isBypassed)
                bridge->processBlockBypassed(block, midi);
            else
                bridge->processBlock(block, midi);
            EXPECT_EQ(countLocksOfThisThread(), before) << isBypassed;
            // Has to stop here on failure, because the next line dereferences the first event.
            ASSERT_EQ(midi.getNumEvents(), 1) << isBypassed;
            EXPECT_TRUE((*midi.begin()).getMessage().isAllNotesOff());
            midi.clear();
        }
    }).join();
    EXPECT_THAT(effect.received(effSetBypass), ElementsAre(1, 0));
}
#endif

} // namespace
