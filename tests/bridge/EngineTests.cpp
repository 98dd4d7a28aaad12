// The bridge around the real engine.
#include "engine/effects/utility/GainEffect.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/bridge/FakeEffect.h"
#include "tests/support/product/TestProduct.h"

namespace {

using namespace Testing;

struct BridgedEngine : testing::Test, MessageThread, TestProduct {
    BridgedEngine() {
        content.describe(R"({"canDo": ["receiveVstMidiEvent", "sendVstMidiEvent"]})");
        content.writePreset("Init.mvnp", R"({"fxs": [{"path": "@Gain", "uid": "gain"}], "mods": [
            {"path": "@ADSR", "uid": "envelope", "processingLevel": 1,
            "links": [{"uid": "gain", "k": 0.3, "p": )" +
                                             std::to_string(Mvn::GainEffect::kGain) + "}]}]}");
        start();
    }

    std::unique_ptr<juce::MVNVSTPluginInstance> makeBridge() {
        const auto entry = [this](audioMasterCallback callback) {
            return Mvn::Tarvo::create(callback, folder.path())->getAeffect();
        };
        auto bridge = juce::MVNVSTPluginInstance::create(entry, 44100, 512, {}, "TARVO", {});
        bridge->prepareToPlay(settings.sampleRate, settings.blockSize);
        return bridge;
    }
};

using BridgedEngineThreads = BridgedEngine;

TEST_F(BridgedEngine, SoundsAsItDoesInAVst2HostAndAllocatesNothing) {
    const auto bridge = makeBridge();
    const Signal input = noise(512);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    std::vector<float> levels;

    for (const std::uint8_t velocity : {0, 127, 90, 90, 0}) {
        Signal left = input, right = input;
        float* channels[] = {left.data(), right.data()};
        juce::AudioBuffer<float> block(channels, 2, 512);
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, velocity), 200);
        EXPECT_EQ(countAllocations([&] { bridge->processBlock(block, midi); }), 0u);

        host->sendMidi({0x90, 60, velocity}, 200);
        EXPECT_EQ(left, render(input));
        levels.push_back(rms(left));
    }
    EXPECT_NE(levels[3], levels[0]) << "The note is not heard.";
}

TEST_F(BridgedEngine, DeletedUnderAScriptsBoxItEndsWhenTheScriptHasReturned) {
    content.write("scripts/main.js", R"(function ask() {
                                            plugin.whenPresetChanged = null;
                                            plugin.wantParametersNotifications = false;
                                            alert('close');
                                            plugin.setParameterAutomated(level, 1);
                                            alert('still here');
                                        })");
    start();
    std::unique_ptr<juce::MVNVSTPluginInstance> bridge;
    juce::MemoryBlock image;
    const std::pair<const char*, std::function<void()>> waysIn[] = {
        {"plugin.whenPresetChanged = ask",
         [&] { bridge->setStateInformation(image.getData(), static_cast<int>(image.getSize())); }},
        {"plugin.wantParametersNotifications = true; plugin.whenParameterChanged = ask",
         [&] { bridge->getParameters()[0]->setValue(0.25f); }},
    };
    for (const auto& [script, enter] : waysIn) {
        SCOPED_TRACE(script);
        bridge = makeBridge();
        bridge->getStateInformation(image);
        auto& bridged = *static_cast<Mvn::Tarvo*>(static_cast<AudioEffect*>(bridge->getEffect().visit()->object));
        Testing::evaluate(*bridged.getContext(), script);
        const auto lifeSign = bridged.getMainTimer().scheduleCall(1000, [] { return true; });

        std::vector<std::string> shown;
        const auto log = Fendrel::interceptMessages([&](const Fendrel::Message& message) {
            bridge.reset();
            shown.push_back(message.text);
            return 0;
        });
        enter();
        Fendrel::interceptMessages(log);
        EXPECT_THAT(shown, testing::ElementsAre("close", "still here"));
        EXPECT_FALSE(lifeSign.isScheduled());
    }
}

TEST_F(BridgedEngineThreads, RestoresAStateAtOnceWhicheverThreadBringsIt) {
    const auto first = makeBridge();
    const auto second = makeBridge();
    first->getParameters()[0]->setValue(0.25f);
    juce::MemoryBlock image;
    first->getStateInformation(image);

    const auto restore = [&] { second->setStateInformation(image.getData(), static_cast<int>(image.getSize())); };
    if (Fendrel::kGuiTimersNeedPumping)
        std::thread(restore).join();
    else
        restore();
    EXPECT_EQ(second->getParameters()[0]->getValue(), 0.25f);
}

} // namespace
