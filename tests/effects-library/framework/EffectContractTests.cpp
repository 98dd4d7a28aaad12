/*
 * Checks what effects have in common, from parameter tables, listeners, ramps and tail flags to
 * the host's timing record and the library's file hooks. A small effect that puts out nothing but
 * its ramped level makes ramps and flags readable straight from its output. The later tail tests
 * turn to library effects by type id and count the silent blocks that each still writes. Those
 * counts depend on block length and sample rate, so the expected numbers belong to the rig's
 * setup.
 */
#include "effects-library/framework/LibraryHooks.h"
#include "effects-library/framework/SharedTypes.h"
#include "effects-library/framework/T7Effect.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <tuple>

namespace Nimb::T7M {
namespace {

using namespace Testing;

/// Puts out its ramped level, whatever the input.
class LevelSource final : public T7Effect {
public:
    // These values index the descriptor table in the constructor and must keep its order.
    enum Parameter { kLevel, kSync, kRate };

    explicit LevelSource(const T7HostInfo* host = nullptr) : T7Effect(nullptr, host) {
        // Sync and Rate give no name, and the tests expect the id in its place.
        static constexpr kvParameterDescriptor kParameters[] = {
            {.id = "Level", .name = "Out Level", .type = &kvTypePercent},
            {.id = "Sync", .type = &kvTypeOnOff, .controlHint = kButtonHint},
            {.id = "Rate", .type = &kvTypeLfoRate, .defaultValue = 0.25f, .dynamicType = true},
        };
        // The 2 leaves Rate out of the ordinary count: getParameterCount(false) answers 2, and
        // with true it is 3.
        declareParameters(kParameters, 2);
    }

    void processBlock(const StereoBlock& block) override {
        // A moving ramp is passed in so that it holds the tail open even when the input is silent.
        // Once the tail has ended, the block is left unwritten.
        if (tailHasEnded(block, level.isMoving()))
            return;
        // Must come before the first next(), as it sets up the ramp for this block.
        beginRamps(level);
        for (int frame = 0; frame < block.frames; ++frame)
            block.outLeft[frame] = block.outRight[frame] = level.next();
        // Looks at the finished output, so it has to follow the loop. A level that still sounds
        // keeps the tail alive.
        watchOutput(block);
    }

    /// Answers the flag word. The block is left in `output`.
    int run(int frames, int flags = 0) {
        // The zeros serve as silent input. Both channels share this one buffer, for input and
        // output alike, which works because the effect reads no input and writes the same value to
        // both sides.
        output.assign(frames, 0.0f);
        float* const channels[] = {output.data(), output.data()};
        process(channels, channels, frames, &flags, 0);
        return flags;
    }

    Signal output;

private:
    void prepare() override {
        // The stored values are applied first, then the ramp jumps to its target. In the other
        // order the effect would start with a ramp from its former level.
        reapplyParameters();
        level.snap();
    }

    void applyParameter(int index, float value) override {
        if (index == kLevel)
            level.target = value;
        if (index == kSync)
            setParameterType(kRate, value > 0.5f ? static_cast<const kvParameterType&>(kvTypePercent) : kvTypeLfoRate);
    }

    RampedValue level;
};

TEST(HostInfo, DerivesBeatTimingAndKeepsItThroughAnUnusableTempo) {
    T7HostInfo host;
    EXPECT_FALSE(host.setTempo(120.0));
    host.setSampleRate(48000.0f);
    // At 120 BPM a beat lasts half a second, 24000 of 48000 frames.
    EXPECT_EQ(host.samplesPerBeat, 24000.0);
    EXPECT_TRUE(host.setTempo(60.0));
    for (const double tempo : {0.0, -5.0, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(host.setTempo(tempo));
    // None of the refused tempos left a trace: 60 BPM still gives one beat per 48000 frames.
    EXPECT_EQ(host.beatsPerSample, 1.0 / 48000.0);
    // Exactly the reciprocal, to the last bit.
    host.setSampleRate(44100.0f);
    EXPECT_TRUE(host.setTempo(97.5));
    EXPECT_EQ(host.beatsPerSample, 97.5 / (44100.0 * 60.0));
    EXPECT_EQ(host.samplesPerBeat, 1.0 / host.beatsPerSample);

    host.setSampleRate(0.0f);
    // A rate of 0 must clear all three values. An infinity or a NaN in one of them would spoil the
    // sum.
    EXPECT_EQ(host.inverseSampleRate + host.beatsPerSample + host.samplesPerBeat, 0.0);
}

TEST(EffectContract, DescribesAndFindsItsParameters) {
    const LevelSource effect;
    EXPECT_EQ(effect.getParameterCount(false), 2);
    EXPECT_EQ(effect.getParameterCount(true), 3);
    EXPECT_STREQ(effect.getParameterInfo(2)->name, "Rate");
    EXPECT_EQ(effect.getParameterInfo(2)->index, 2);
    EXPECT_EQ(effect.getParameterControlHint(1), 0x6275746E);
    // The second argument does not limit the search: Sync is found in row 1 when given 2, and
    // Level in row 0 when given 50, beyond the table.
    EXPECT_EQ(effect.findParameter("Sync", 2), 1);
    EXPECT_EQ(effect.findParameter("Level", 50), 0);
    // The search goes by id, so the display name finds nothing.
    EXPECT_EQ(effect.findParameter("Out Level"), -1);
    EXPECT_EQ(effect.findParameter(nullptr), -1);
}

TEST(EffectContract, StoresOnlyNormalisedValuesOfItsOwnRows) {
    LevelSource effect;
    // Values are held within 0 to 1, and NaN, which a plain comparison would let through, becomes
    // 0.
    for (const auto& [given, stored] : {std::pair{7.0f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}}) {
        effect.setParameter(LevelSource::kRate, given);
        EXPECT_EQ(effect.getParameter(LevelSource::kRate), stored);
    }
    // Indices outside the table are ignored on writing and read as 0.
    effect.setParameter(3, 1.0f);
    effect.setParameter(-1, 1.0f);
    EXPECT_EQ(effect.getParameter(3), 0.0f);
    effect.resetParameters();
    EXPECT_EQ(effect.getParameter(LevelSource::kRate), 0.25f);
}

TEST(EffectContract, SwapsATypeForOneInstanceAndTellsItsListener) {
    struct Listener : kvDSPListener {
        void parameterEvent(kvDSP&, Event event, int index, float) override { events.emplace_back(event, index); }
        void dspDeleted() override { deleted = true; }
        std::vector<std::pair<Event, int>> events;
        bool deleted = false;
    } listener;
    // A second instance of the same class, to show that the swapped type stays with the one that
    // changed it.
    const LevelSource other;
    // Allocated with new because release() ends its life below. The listener lives on the stack
    // and outlasts it.
    auto* effect = new LevelSource;
    effect->setListener(&listener);

    effect->setParameter(LevelSource::kSync, 1.0f);
    EXPECT_TRUE(effect->isParameterTypeDynamic(LevelSource::kRate));
    EXPECT_EQ(effect->getParameterInfo(LevelSource::kRate)->type, &kvTypePercent);
    EXPECT_EQ(other.getParameterInfo(LevelSource::kRate)->type, &kvTypeLfoRate);

    effect->release();
    using enum kvDSPListener::Event;
    // The order counts: the new value of Sync is reported before the type change that it causes in
    // Rate, and the release comes last with no parameter, -1.
    EXPECT_THAT(listener.events,
                testing::ElementsAre(std::pair(valueChanged, 1), std::pair(typeChanged, 2), std::pair(released, -1)));
    EXPECT_TRUE(listener.deleted);
}

TEST(EffectContract, RampsAtItsRateButNeverPastTheTarget) {
    T7HostInfo host;
    host.maxBlockSize = 128;
    LevelSource shortBlocks(&host);
    shortBlocks.setParameter(LevelSource::kLevel, 1.0f);
    shortBlocks.run(128);
    // The level moves 32 units per second, about 0.093 in 128 frames, so the whole way from 0 to 1
    // takes some 1378 frames.
    EXPECT_NEAR(shortBlocks.output.back(), 128.0f * 32.0f / 44100.0f, 1e-5f);
    for (int block = 0; block < 100; ++block)
        shortBlocks.run(128);
    // Eleven blocks would be enough. The ones after them show that the level stops exactly on the
    // target.
    EXPECT_EQ(shortBlocks.output.back(), 1.0f);

    // Without a host record the longest block is 4096 frames.
    LevelSource longBlocks;
    longBlocks.setParameter(LevelSource::kLevel, 1.0f);
    longBlocks.run(4096);
    // At 32 units per second the target would be reached after 1378 frames. With blocks of up to
    // 4096 the ramp is slowed to take one whole block, so that it does not overshoot.
    EXPECT_NEAR(longBlocks.output.back(), 1.0f, 1e-4f);
}

TEST(EffectContract, StartsOverAtItsOwnRatesWhenInitialisedWithoutARecord) {
    T7HostInfo host;
    host.maxBlockSize = 128;
    LevelSource effect(&host);
    // The record changes after the effect was built, and init(nullptr) must not pick that up: the
    // step below still belongs to 128 frames and 44100 Hz.
    host.maxBlockSize = 4096;
    host.setSampleRate(96000.0f);
    EXPECT_TRUE(effect.init(nullptr));
    effect.setParameter(LevelSource::kLevel, 1.0f);
    effect.run(128);
    EXPECT_NEAR(effect.output.back(), 128.0f * 32.0f / 44100.0f, 1e-5f);

    // Level goes to 0 before init, which settles the ramp there, so the next run starts its climb
    // from 0.
    effect.setParameter(LevelSource::kLevel, 0.0f);
    EXPECT_TRUE(effect.init(&host));
    effect.setParameter(LevelSource::kLevel, 1.0f);
    effect.run(128);
    // At 96000 Hz, 32 units per second would need 3000 frames. The longest block of 4096 is the
    // stricter limit and sets the step.
    EXPECT_NEAR(effect.output.back(), 128.0f / 4096.0f, 1e-5f);
}

TEST(EffectContract, HearsOnlyWhatRisesAboveTheSilenceLevelFromTheOffsetOn) {
    const float left[] = {0.5f, 1e-6f, -1e-6f};
    const float right[] = {0.0f, 0.0f, 2e-6f};
    const float* const channels[] = {left, right};
    // Two frames from offset 1 skip the 0.5 and leave ±1e-6, which still counts as silent. The
    // right channel's 2e-6 does not, and with no channels there is nothing to hear.
    EXPECT_TRUE(T7Effect::isSilent(channels, 2, 1, 1));
    EXPECT_FALSE(T7Effect::isSilent(channels, 3, 0, 1));
    EXPECT_FALSE(T7Effect::isSilent(channels, 2, 1, 2));
    EXPECT_TRUE(T7Effect::isSilent(channels, 3, 0, 0));
}

TEST(EffectContract, EndsTheTailAFifthOfASecondAfterTheInput) {
    EffectRig rig("@T7Compressor", {.blockFrames = 512});
    EXPECT_TRUE(rig.tailEndsWithNextBlock());
    rig.processSilence(1);
    // A fifth of a second is 8820 frames, which fill 17 blocks of 512 and part of an 18th.
    for (int block = 0; block < 18; ++block)
        ASSERT_FALSE(rig.tailEndsWithNextBlock()) << block;
    EXPECT_TRUE(rig.tailEndsWithNextBlock());
}

TEST(EffectContract, KeepsTheTailWhileARampRunsOrTheOutputSounds) {
    constexpr int kEnded = kvProcessInputSilent | kvProcessTailDone;
    LevelSource effect;
    effect.setParameter(LevelSource::kLevel, 1.0f);
    // The done flag is passed in set and must come back cleared. Ten blocks are 40960 frames, far
    // beyond a fifth of a second, so here the sounding output alone holds the tail.
    for (int block = 0; block < 10; ++block)
        ASSERT_EQ(effect.run(4096, kEnded), kvProcessInputSilent) << block;

    // The new level is just low enough to count as silent. The five blocks after it cover the ramp
    // and the 8820 frames of tail.
    effect.setParameter(LevelSource::kLevel, 1e-6f);
    for (int block = 0; block < 5; ++block)
        effect.run(4096, kvProcessInputSilent);
    EXPECT_EQ(effect.run(4096, kvProcessInputSilent), kEnded);
}

TEST(EffectContract, ARampTargetWrittenAgainHoldsAnEndedTailForOneBlock) {
    struct Case {
        const char* typeId;
        const char* ramped;
        /// A parameter that leaves the ramps alone, or null.
        const char* unramped;
        /// The silent blocks written right after the start: most effects start settled, some start with their targets
        /// just written, and some fade their wet signal in (-1, not counted).
        int startBlocks;
        /// The distortion runs its whole tail again after a ramping block: 8820 frames in blocks of 128.
        int heldBlocks = 1;
    };
    for (const auto& [typeId, ramped, unramped, startBlocks, heldBlocks] : {
             Case{"@T7Chorus", "Mix", "Rate", -1},
             {"@T7DimensionChorus", "Depth", "Speed", 0},
             {"@T7Ensemble", "Width", "Rate", -1},
             {"@T7Flanger", "Mix", "Rate", 0},
             {"@T7MultiChorus", "Width", "Rate", -1},
             {"@T7VintageChorus", "Mix", "Rate", 0},
             {"@T7StereoWidth", "Width", nullptr, 1},
             {"@T7StereoPanTrim", "PanL", nullptr, 1},
             {"@T7Distortion", "Drive", nullptr, 0, 69},
             {"@T7AmpSimulator", "Drive", nullptr, 1},
             {"@T7DattorroReverb", "Mix", "Decay", 0},
             {"@T7ThreeBandEQ", "LowGain", "MonoMode", 0},
         }) {
        EffectRig rig(typeId);
        int blocks = 0;
        // Runs the effect until it stops writing, so that the blocks counted further down come
        // from the parameter write alone. The limit turns a tail without end into a failure.
        while (rig.writesNextSilentBlock())
            ASSERT_LT(++blocks, 100000) << typeId;
        if (startBlocks >= 0) {
            EXPECT_EQ(blocks, startBlocks) << typeId;
        }
        if (unramped != nullptr) {
            // Writes back the value already held. What matters is the write and not a change, and
            // the same is done with the ramped parameter below.
            rig.set(unramped, rig.get(unramped));
            EXPECT_FALSE(rig.writesNextSilentBlock()) << typeId;
        }
        rig.set(ramped, rig.get(ramped));
        int written = 0;
        while (rig.writesNextSilentBlock() && written < 1000)
            ++written;
        EXPECT_EQ(written, heldBlocks) << typeId;
    }
}

TEST(EffectContract, ARampThatArrivesWithinItsBlockStillHoldsAnEndedTailForTheNextBlock) {
    // Blocks as long as the largest block cover a ramp's whole distance, so a change of few binary digits lands
    // exactly. Without a parameter, the ramp is the multi chorus's input fading in from 0 after the start. The
    // distortion starts its whole tail again instead: 8820 frames after the block that follows the ramp.
    constexpr EffectSetup kWholeRampBlocks{.blockFrames = 4096};
    for (const auto& [typeId, id, value, heldBlocks] :
         {std::tuple<const char*, const char*, float, int>{"@T7DimensionChorus", "Mix", 0.5f, 2},
          {"@T7Ensemble", "Width", 0.5f, 2},
          {"@T7MultiChorus", nullptr, 0.0f, 2},
          {"@T7StereoWidth", "Width", 0.25f, 2},
          {"@T7StereoPanTrim", "PanL", 0.5f, 2},
          {"@T7AmpSimulator", "TopBoost", 0.5f, 2},
          {"@T7DattorroReverb", "Mix", 0.15f + 0.0625f, 2},
          {"@T7DattorroReverbSimplified", "Mix", 0.15f + 0.0625f, 2},
          {"@T7ModReverb", "Mix", 0.15f + 0.0625f, 2},
          {"@T7ThreeBandEQ", "Output", 1.0f, 2},
          {"@T7Distortion", "Mix", 0.5f, 4}}) {
        EffectRig rig(typeId, kWholeRampBlocks);
        // Without an id the fade after the start is itself what is measured, so it must not be
        // waited out first.
        if (id != nullptr) {
            int blocks = 0;
            while (rig.writesNextSilentBlock())
                ASSERT_LT(++blocks, 1000) << typeId;
            rig.set(id, value);
        }
        int written = 0;
        // The limit of 1000 lets an endless tail fail the comparison below instead of hanging the
        // test.
        while (rig.writesNextSilentBlock() && written < 1000)
            ++written;
        EXPECT_EQ(written, heldBlocks) << typeId;
    }
}

TEST(EffectContract, AnObjectWithoutProcessingClearsUpToSixOutputsOnRequest) {
    T7HostInfo host;
    host.numOutputs = 8;
    std::array<std::array<float, 2>, 8> samples{};
    std::array<float*, 8> outputs{};
    for (std::size_t channel = 0; channel < outputs.size(); ++channel) {
        samples[channel] = {1.0f, 1.0f};
        outputs[channel] = samples[channel].data();
    }
    int flags = kvProcessClearOutputs;
    // One frame at offset 1 is cleared, so the first sample of each channel keeps its 1. The
    // seventh of the eight outputs shows the limit of six, and the request flag is taken back once
    // served.
    kvDSP(nullptr, &host).process(nullptr, outputs.data(), 1, &flags, 1);
    EXPECT_EQ(flags, 0);
    EXPECT_THAT(samples[5], testing::ElementsAre(1.0f, 0.0f));
    EXPECT_THAT(samples[6], testing::ElementsAre(1.0f, 1.0f));
}

TEST(LibraryHooks, WriteAndReadAFile) {
    const TemporaryFolder folder;
    const std::string path = folder.path() + "/data.bin";
    const auto handler = T7LibraryHooks::createPathHandler();
    EXPECT_EQ(handler->open(path), nullptr);
    EXPECT_TRUE(T7LibraryHooks::openFile(path, T7File::Mode::write)->write("abc\ndef"));

    const auto file = handler->open(path);
    ASSERT_NE(file, nullptr);
    // Three letters, a line feed and three letters: 7 bytes, so the line feed is stored as it is.
    EXPECT_EQ(file->getSize(), 7);
    EXPECT_FALSE(file->seek(-1));
    EXPECT_TRUE(file->seek(4));
    std::string bytes(5, '-');
    // Five bytes are asked for and three are left from position 4. The read answers the number it
    // got and leaves the rest of the buffer alone.
    EXPECT_EQ(file->read(bytes), 3);
    EXPECT_EQ(bytes, "def--");
    EXPECT_EQ(file->getPosition(), 7);
    // A file opened through the path handler is for reading and refuses to write.
    EXPECT_FALSE(file->write("x"));
}

} // namespace
} // namespace Nimb::T7M
