/*
 * Plays a note through a layer with each of two envelope types and compares it with the same layer
 * without one. At default settings the held level is half the plain level, and the release ends in
 * exact silence with the voice freed.
 */
#include "engine/modulators/Modulators.h"
#include "engine/modules/layers/MvnLayer.h"
#include "tests/support/modules/InstrumentRig.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;

void registerTypes(Mvn::PluginFactory& factory) {
    registerRecorders(factory);
    Mvn::registerModulators(factory);
}

TEST(LayerEnvelope, ShapesANoteAndEndsItAfterTheRelease) {
    constexpr int kTickFrames = 128;
    InstrumentRig plain;
    plain.addSoundingLayer("layer");
    plain.noteOn();
    const float fullLevel = plain.settledLevel();

    const std::pair<const char*, int> releaseTicks[] = {{"@ADSR", 146}, {"@ADSRxt", 9}};
    for (const auto& [type, ticks] : releaseTicks) {
        SCOPED_TRACE(type);
        InstrumentRig rig({.registerTypes = registerTypes});
        Mvn::MvnLayer& layer = rig.addSoundingLayer("layer");
        const auto play = [&](int numTicks) {
            float level = 0.0f;
            while (numTicks-- > 0)
                level = rig.render(kTickFrames).left.back();
            return level;
        };
        ASSERT_NE(layer.addModule(Mvn::ModuleKind::Modulator, type, "envelope"), nullptr);

        rig.noteOn();
        EXPECT_NEAR(play(3200), 0.5f * fullLevel, 1e-3f);
        rig.noteOff();
        // Two ticks before the listed count the tail must still sound; eight ticks later, six past
        // the count, level and voice must both be gone.
        EXPECT_GT(play(ticks - 2), 0.0f);
        EXPECT_EQ(play(8), 0.0f);
        EXPECT_EQ(layer.readVoiceManager()->getNumActiveVoices(), 0);
    }
}

} // namespace
