// What every effect of the catalogue must do.
#include "effects-library/Catalogue.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <utility>

namespace Nimb::T7M {
namespace {

using namespace Testing;

// The ids become the test parameters below, so an effect added to the catalogue is covered without
// a change to the tests.
std::vector<std::string> allTypeIds() {
    std::vector<std::string> ids;
    for (const CatalogueEntry& entry : effectCatalogue())
        ids.push_back(entry.typeId);
    return ids;
}

// The seeds differ between left and right, so a mix-up of the channels can be heard, but they are
// the same in each call, so two renders get equal input.
StereoSignal processNoise(EffectRig& rig, std::size_t frames) {
    return rig.process(noise(frames, 0.5f, 1), noise(frames, 0.5f, 2));
}

bool staysFinite(EffectRig& rig, std::size_t frames) {
    const StereoSignal output = processNoise(rig, frames);
    return allFinite(output.left) && allFinite(output.right);
}

// Asks for the larger of the two counts, as DescribesEachParameter requires, so that the loops
// over parameters reach the whole set.
int parameterCount(EffectRig& rig) {
    return rig.effect().getParameterCount(true);
}

void setAll(EffectRig& rig, float value) {
    for (int index = 0; index < parameterCount(rig); ++index)
        rig.setAt(index, value);
}

// The noise lies within 0.5 of zero, so adding 0.5 covers the range 0 to 1: an offset of -0.2 sets
// 0.3. The same seed gives the same settings again.
void setRandomly(EffectRig& rig, unsigned seed) {
    int index = 0;
    for (const float offset : noise(parameterCount(rig), 0.5f, seed))
        rig.setAt(index++, 0.5f + offset);
}

TEST(EffectCatalogue, FindsEachEffectByAnIdOfItsOwn) {
    // Has to be changed together with the catalogue, so an effect cannot vanish unnoticed.
    EXPECT_EQ(effectCatalogue().size(), 77u);
    // Compares addresses, not ids. If two entries had the same id, the lookup would return one of
    // them for both and the other would fail.
    for (const CatalogueEntry& entry : effectCatalogue())
        EXPECT_EQ(findEffect(entry.typeId), &entry) << entry.typeId;
    EXPECT_EQ(findEffect("Compressor"), nullptr);
}

using EveryEffect = testing::TestWithParam<std::string>;

TEST_P(EveryEffect, DescribesEachParameter) {
    EffectRig rig(GetParam());
    const T7Effect& effect = rig.effect();
    EXPECT_LE(effect.getParameterCount(false), parameterCount(rig));
    // The index just past the end must give an empty result rather than a row.
    EXPECT_FALSE(effect.getParameterInfo(parameterCount(rig)));
    for (int index = 0; index < parameterCount(rig); ++index) {
        SCOPED_TRACE(index);
        const auto row = effect.getParameterInfo(index);
        // An assertion, because the lines below dereference these pointers.
        ASSERT_TRUE(row && row->id && row->name && row->type);
        EXPECT_STRNE(row->name, "");
        // Being equal to its own clamped value means lying in 0..1. It rules out NaN as well,
        // which is not equal to anything.
        EXPECT_EQ(row->defaultValue, clampUnit(row->defaultValue));
        for (const float value : {0.0f, row->defaultValue, 1.0f}) {
            const std::string text = row->type->getDisplayText(value);
            EXPECT_NE(text, "");
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
            const float parsed = row->type->fromText(text, value);
            EXPECT_EQ(parsed, clampUnit(parsed)) << text;
        }
    }
}

TEST_P(EveryEffect, LeavesTheParameterTypesOfOtherInstancesAlone) {
    EffectRig rig(GetParam());
    // Collects the addresses of the types, so the comparison notices when a parameter is given
    // another type, not when a type changes inside.
    const auto types = [&] {
        std::vector<const kvParameterType*> found;
        found.reserve(static_cast<std::size_t>(parameterCount(rig)));
        for (int index = 0; index < parameterCount(rig); ++index)
            found.push_back(rig.effect().getParameterInfo(index)->type);
        return found;
    };
    const auto before = types();
    EffectRig other(GetParam());
    // Both ends are set on the second instance only; the first must keep pointing to the types it
    // had.
    for (const float value : {0.0f, 1.0f}) {
        setAll(other, value);
        EXPECT_EQ(types(), before) << value;
    }
}

TEST_P(EveryEffect, SurvivesEachParameterAtItsEnds) {
    for (const float sampleRate : {44100.0f, 192000.0f}) {
        EffectRig rig(GetParam(), {.sampleRate = sampleRate});
        for (int index = 0; index < parameterCount(rig); ++index) {
            const float original = rig.effect().getParameter(index);
            // The original value comes last, so the next parameter is tried with the earlier ones
            // back where they started.
            for (const float value : {0.0f, 1.0f, 0.5f, original}) {
                rig.setAt(index, value);
                ASSERT_TRUE(staysFinite(rig, 512)) << "parameter " << index << " = " << value << " at " << sampleRate;
            }
        }
        // Read once after the loop, so it covers the whole run with its parameter changes.
        EXPECT_EQ(rig.allocations(), 0u);
    }
}

TEST_P(EveryEffect, SurvivesExtremeAndRandomSettingsAtAnyBlockSize) {
    // The setups combine the smallest and largest blocks, shared and separate buffers, and starts
    // off the beginning of the buffer.
    const EffectSetup setups[] = {{.sampleRate = 44100.0f, .blockFrames = 1},
                                  {.sampleRate = 44100.0f, .blockFrames = 8192, .inPlace = true, .offset = 3},
                                  {.sampleRate = 96000.0f, .blockFrames = 128, .offset = 4000},
                                  {.sampleRate = 192000.0f, .blockFrames = 1, .inPlace = true, .offset = 5},
                                  {.sampleRate = 192000.0f, .blockFrames = 8192}};
    for (const EffectSetup& setup : setups) {
        SCOPED_TRACE(testing::Message() << setup.sampleRate << " Hz, blocks of " << setup.blockFrames);
        // With blocks of one frame each frame is a call of its own, so fewer are rendered to keep
        // the run short.
        const std::size_t frames = setup.blockFrames == 1 ? 1000 : 8192;
        EffectRig rig(GetParam(), setup);
        for (const float value : {0.0f, 1.0f, 0.5f}) {
            setAll(rig, value);
            ASSERT_TRUE(staysFinite(rig, frames)) << "gliding to " << value;
            // The settings are kept across init. The same value is thus tried twice, once reached
            // while running and once present from the start.
            rig.init();
            ASSERT_TRUE(staysFinite(rig, frames)) << "loaded with " << value;
        }
        // The rig is not set up again between seeds, so each random setting meets the state left
        // by the one before.
        for (unsigned seed = 1; seed <= 3; ++seed) {
            setRandomly(rig, seed);
            ASSERT_TRUE(staysFinite(rig, frames)) << "seed " << seed;
        }
        EXPECT_EQ(rig.allocations(), 0u);
    }
}

TEST_P(EveryEffect, SoundsTheSameInPlaceAndAtAnOffset) {
    // A new rig per render, so both start from the same state. Seed 0 leaves the parameters at
    // their defaults.
    const auto render = [](EffectSetup setup, unsigned seed) {
        EffectRig rig(GetParam(), setup);
        if (seed != 0)
            setRandomly(rig, seed);
        return processNoise(rig, 6000);
    };
    for (const unsigned seed : {0u, 4u, 5u}) {
        const StereoSignal apart = render({}, seed);
        const StereoSignal shared = render({.inPlace = true, .offset = 77}, seed);
        // The difference must be exactly 0: where the samples lie in memory may not change even
        // their rounding.
        EXPECT_EQ(largestDifference(apart.left, shared.left), 0.0f) << "seed " << seed;
        EXPECT_EQ(largestDifference(apart.right, shared.right), 0.0f) << "seed " << seed;
    }
}

TEST_P(EveryEffect, SoundsTheSameAtAnySongPositionUnlessListedAsFollowingIt) {
    // A host keeps the position up to date only for the effects that the catalogue lists as reading it.
    if (findEffect(GetParam())->followsHostPosition)
        GTEST_SKIP();
    const auto render = [](float value, unsigned seed, double beats) {
        EffectRig rig(GetParam());
        if (seed != 0)
            setRandomly(rig, seed);
        else
            setAll(rig, value);
        // A synced effect is the one that would look at the position.
        if (rig.effect().findParameter("Sync") >= 0)
            rig.set("Sync", 1.0f);
        // Called after the settings, so the effect starts with them in place rather than moving
        // towards them.
        rig.init();
        rig.setSongPosition(beats);
        // Over two beats: an effect may look at the position only at its first grid point or synced step.
        return processNoise(rig, 48000);
    };
    // A seed other than 0 takes the place of the value, so the 0.0 beside seeds 6 to 8 is not
    // used.
    const std::pair<float, unsigned> settings[] = {{1.0f, 0}, {0.7f, 0}, {0.3f, 0}, {0.0f, 6}, {0.0f, 7}, {0.0f, 8}};
    for (const auto& [value, seed] : settings) {
        const StereoSignal atStart = render(value, seed, 0.0);
        // 37.3 is no whole beat, so an effect that reads the position would start at another point
        // of its cycle.
        const StereoSignal later = render(value, seed, 37.3);
        EXPECT_EQ(largestDifference(atStart.left, later.left), 0.0f) << value << ", seed " << seed;
        EXPECT_EQ(largestDifference(atStart.right, later.right), 0.0f) << value << ", seed " << seed;
    }
}

TEST_P(EveryEffect, SurvivesAnyTempo) {
    EffectRig rig(GetParam(), {.tempo = 0.0});
    for (const float value : {1.0f, 0.51f, 0.0f}) {
        setAll(rig, value);
        // Whichever way the other parameters point, the effect is to follow the tempo.
        if (rig.effect().findParameter("Sync") >= 0)
            rig.set("Sync", 1.0f);
        // 0 comes after a valid tempo here, besides being the tempo that the rig starts with. A
        // beat length computed as 60 / tempo would be infinite.
        for (const double tempo : {20.0, 0.0, 300.0}) {
            rig.setTempo(tempo);
            ASSERT_TRUE(staysFinite(rig, 3000)) << tempo << " BPM with everything at " << value;
        }
    }
    EXPECT_EQ(rig.allocations(), 0u);
}

TEST_P(EveryEffect, SurvivesADropInSampleRate) {
    for (const float value : {0.0f, 0.5f, 1.0f}) {
        EffectRig rig(GetParam(), {.sampleRate = 192000.0f});
        setAll(rig, value);
        // Fills the effect's memory at the high rate first. 100 ms are 19200 frames there but 4410
        // at 44100 Hz, so a position kept from before the drop may lie far outside the range then
        // in use.
        ASSERT_TRUE(staysFinite(rig, 20011));
        rig.setSampleRate(44100.0f);
        ASSERT_TRUE(staysFinite(rig, 8000)) << "everything at " << value;
    }
}

// GoogleTest allows only letters, digits and underscores in a test name, so the prefix with its @
// is cut off. What remains has to be unique among the effects.
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryEffect, testing::ValuesIn(allTypeIds()),
                         [](const auto& test) { return test.param.substr(std::strlen("@T7")); });

} // namespace
} // namespace Nimb::T7M
