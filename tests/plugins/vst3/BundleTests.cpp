// The shipped VST3 library, under JUCE's VST3 host.
#include "bridge/Creation.h"
#include "tests/support/bridge/FakeEffect.h"
#include "tests/support/bridge/Vst3Bundle.h"
#include "tests/support/product/ShippedLibrary.h"

namespace {

using namespace Testing;

struct Vst3Bundle : ShippedLibrary, MessageThread {
    static std::unique_ptr<juce::AudioPluginInstance> load() { return loadVst3Bundle(TARVO_BUNDLE); }

    /// What a steady 1 has become after half a second.
    static float settledGain(juce::AudioProcessor& plugin) {
        // Fifty blocks of 512 make 25600 frames, about 0.53 seconds at 48000.
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        plugin.prepareToPlay(48000, 512);
        for (int count = 0; count < 50; ++count) {
            // processBlock() works in place, so the input has to be written anew for each block.
            for (int channel = 0; channel < 2; ++channel)
                std::fill_n(block.getWritePointer(channel), 512, 1.0f);
            plugin.processBlock(block, midi);
        }
        return block.getSample(1, 511);
    }
};

TEST_F(Vst3Bundle, PlaysAndKeepsItsState) {
    auto first = load();
    const auto second = load();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getName(), "TARVO");
    EXPECT_TRUE(first->acceptsMidi() && first->producesMidi());
    EXPECT_EQ(first->getParameters()[0]->getName(64), "Level");

    first->getParameters()[0]->setValue(0.25f);
    EXPECT_NEAR(settledGain(*first), 0.5f, 1e-3f);
    juce::MemoryBlock state;
    first->getStateInformation(state);
    // The first instance is gone before its state is loaded, so the second can draw on nothing but
    // the saved bytes.
    first.reset();

    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_NEAR(settledGain(*second), 0.5f, 1e-3f);
    // The gain would still give 0.5 here. A result of exactly 1 shows that bypass hands the input
    // through.
    second->getBypassParameter()->setValue(1.0f);
    EXPECT_EQ(settledGain(*second), 1.0f);
}

TEST_F(Vst3Bundle, EmbedsItsEditorAndRunsItsTimers) {
    content.describe(R"({"hasJavascriptSupport": true, "editorWidth": 400, "editorHeight": 300})");
    content.write("ui/skin.properties", "");
    content.write("scripts/main.js",
                  "function whenClosed() {}"
                  "function main() { plugin.createTimer('plugin.setParameterAutomated(0, 0.75)', 1); }");
    // The content must be in place before the library is loaded, as the engine reads it on the way
    // up.
    install();
    const auto plugin = load();
    ASSERT_NE(plugin, nullptr);

    // The editor is destroyed at the end of a round, so the second round opens a new one on the
    // same plug-in.
    for (int round = 0; round < 2; ++round) {
        const std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->setVisible(true);
        editor->addToDesktop(0);
        // The value comes from the script's timer, which needs the message loop to run.
        EXPECT_TRUE(runUntil([&] { return plugin->getParameters()[0]->getValue() == 0.75f; }));
        EXPECT_EQ(editor->getLocalBounds(), juce::Rectangle(400, 300));
    }
}

TEST_F(Vst3Bundle, ComesFromAHookThatMakesIndependentEngines) {
    std::unique_ptr<juce::AudioProcessor> first(createPluginFilter());
    const std::unique_ptr<juce::AudioProcessor> second(createPluginFilter());
    EXPECT_EQ(second->getParameters()[0]->getName(64), "Level");
    // This is the rate reported before any prepareToPlay().
    EXPECT_EQ(second->getSampleRate(), 44100.0);
    first->getParameters()[0]->setValue(0.25f);
    first.reset();
    // At 0.25 the gain would be 0.5. The second engine keeps its default gain of 1, and plays on
    // after the first has been destroyed.
    EXPECT_NEAR(settledGain(*second), 1.0f, 1e-3f);
}

} // namespace
