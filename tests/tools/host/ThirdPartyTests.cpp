// Our declaration of the binary interface, proved against plug-ins that others wrote and Debian compiled.
#include "tests/support/Signals.h"
#include "tools/host/Plugin.h"

#include <gtest/gtest.h>

namespace Host {
namespace {

using namespace Testing;

// Looks the index up by the name the plug-in reports. An unknown name throws, which fails the test
// instead of setting some other parameter.
int parameterNamed(const Plugin& plugin, std::string_view name) {
    for (int index = 0; index < plugin.effect().numParams; ++index)
        if (plugin.text(effGetParamName, index) == name)
            return index;
    throw std::out_of_range(std::string(name));
}

TEST(ThirdPartyPlugins, ACompressorFollowsItsThreshold) {
    Plugin plugin("/usr/lib/vst/ZamCompX2-vst.so");
    EXPECT_EQ(plugin.text(effGetEffectName), "ZamCompX2");
    ASSERT_EQ(plugin.effect().numOutputs, 2);

    const Signal tone = sine(48000, 1000.0, 48000.0, 0.5f);
    // Each call sends the tone through the same plug-in again and measures only the last 4800
    // frames, once the compressor has settled.
    const auto gainDb = [&] { return decibels(rms(lastFrames(plugin.process({tone})[0], 4800)) / rms(tone)); };
    plugin.setParameter(parameterNamed(plugin, "Threshold"), 1.0f);
    EXPECT_NEAR(gainDb(), 0.0, 0.1);
    plugin.setParameter(parameterNamed(plugin, "Threshold"), 0.5f);
    EXPECT_LT(gainDb(), -12.0);
}

TEST(ThirdPartyPlugins, ASyncedDelayFollowsTheTempo) {
    const auto echoFrame = [](double tempo) {
        Plugin plugin("/usr/lib/vst/ZamDelay-vst.so", {.tempo = tempo});
        plugin.setParameter(parameterNamed(plugin, "Sync BPM"), 1.0f);
        // Lets the plug-in run with the new setting before the click arrives.
        plugin.process({constant(4800, 0.0f)});
        const Signal output = plugin.process({impulse(96000)})[0];
        // Skips the first 100 frames, where the direct click would be the highest peak, and adds
        // them back to the position.
        return static_cast<double>(peakIndex(SignalView(output).subspan(100)) + 100);
    };
    // At half the tempo a beat lasts twice as long, so the ratio holds whatever note length the
    // delay uses.
    EXPECT_NEAR(echoFrame(80.0) / echoFrame(160.0), 2.0, 0.01);
}

TEST(ThirdPartyPlugins, AReverbRings) {
    Plugin plugin("/usr/lib/lxvst/DragonflyHallReverb-vst.so");
    const Audio output = plugin.process({impulse(48000, 1.0f, 4800)});
    EXPECT_TRUE(allFinite(output[1]));
    // Listens from 9600 frames after the click.
    EXPECT_GT(peak(SignalView(output[1]).subspan(14400)), 1e-5f);
}

} // namespace
} // namespace Host
