// Library effects that follow the song, as the engine runs them.
#include "plugins/product/ModuleTypes.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Testing;

TEST(SongPosition, KeepsThePumperOnTheBeatAtAnyHostBlockSize) {
    constexpr int kBeatFrames = 22050;
    for (const int blockFrames : {1, 128, 8192}) {
        ModuleRig rig(Mvn::registerModuleTypes, "@T7Pumper", {}, {.sampleRate = 44100.0f, .blockFrames = blockFrames});
        const Signal gain = rig.process(constant(100000, 1.0f)).left;
        for (int beat = 1; beat <= 4; ++beat) {
            const auto onBeat = gain.begin() + beat * kBeatFrames;
            const auto firstLowered =
                std::find_if(onBeat - 1000, gain.end(), [](float value) { return value < 0.999f; });
            EXPECT_NEAR(firstLowered - onBeat, 1, 1) << blockFrames;
            EXPECT_NEAR(onBeat[400], 0.05f, 0.002f) << blockFrames;
        }
    }
}

} // namespace
