/*
 * Checks what the instrument puts out, from the cutting of blocks and the order of events down to
 * the bits of single samples. Whole instruments run in an InstrumentRig, where constant test
 * oscillators give levels that can be worked out by hand and a Recorder logs the blocks and events
 * that reach it; some tests drive OutputStage directly. Parameter changes glide, so levels are
 * mostly compared after settling. Tests that alter the processor's floating-point mode save it
 * first and put it back, because the tests that follow run on the same thread.
 */
#include "engine/modules/instrument/OutputStage.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/modules/InstrumentRig.h"

#include <bit>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <tuple>
#include <xmmintrin.h>

namespace {

using namespace Testing;
using Mvn::MvnInstrument;
using Mvn::MvnLayer;

/// What one note of a default layer gives: the centre of the layer's pan law, times the default "Level".
constexpr float kOneNote = 0.70741f * 0.5f;
// The expected levels are written with about five digits, so they cannot be compared exactly.
constexpr float kTolerance = 1e-4f;

// The lines are copied in log order, so the result stays valid when the log passed in is a
// temporary.
Texts linesStarting(const Texts& log, std::string_view start) {
    Texts lines;
    std::ranges::copy_if(log, std::back_inserter(lines), [=](const auto& line) { return line.starts_with(start); });
    return lines;
}

TEST(InstrumentRendering, CutsBlocksAtControlTicksAndAtThePlayersEvents) {
    InstrumentRig rig;
    Recorder& recorder = rig.addRecorder();
    recorder.takeLog();
    for (const int frames : {100, 100, 100})
        rig.render(frames);
    // Ticks fall every 128 frames. The second block starts at frame 100 and reaches the tick after
    // 28 frames; the third starts at 200 and reaches the tick at 256 after 56.
    EXPECT_EQ(recorder.takeLog(), (Texts{"block 100", "block 28", "block 72", "block 56", "block 44"}));

    auto& player = dynamic_cast<Mvn::MvnMidiPlayer&>(*rig->addMidiPlayer("@TestEcho", "player"));
    player.addEvent(0xB0, 1, 5, 0, 0);
    player.addEvent(0xB0, 1, 6, 0, 10);
    // An event at frame 64 of a block of 64 lies just past its end, so it must wait and open the
    // next block. No tick falls into these frames, so the cut at 10 comes from the event alone.
    player.addEvent(0xB0, 1, 7, 0, 64);
    rig.render(64);
    EXPECT_EQ(recorder.takeLog(), (Texts{"midi 176 1 5", "block 10", "midi 176 1 6", "block 54"}));
    rig.render(8);
    EXPECT_EQ(recorder.takeLog(), (Texts{"midi 176 1 7", "block 8"}));
}

TEST(InstrumentRendering, LevelAndPanScaleTheSumOfThePlayingLayers) {
    InstrumentRig rig;
    rig.addSoundingLayer("first");
    rig.noteOn();
    EXPECT_NEAR(rig.settledLevel(), 0.35371f, kTolerance);

    // This layer arrives after the note began and has no voice, so it must add nothing.
    rig.addSoundingLayer("idle");
    EXPECT_NEAR(rig.settledLevel(), 0.35371f, kTolerance);

    rig->setParameter(MvnInstrument::kPan, 0.0f);
    const StereoSignal panned = rig.render(9600);
    // Hard left raises the left channel from 0.35371 to 0.5, a factor of about 1.414 over the
    // centre.
    EXPECT_NEAR(panned.left.back(), 0.5f, kTolerance);
    EXPECT_EQ(panned.right.back(), 0.0f);
    // At 48 kHz, 20 ms are 960 frames, and 960 over two pi is about 152.8. So 152 frames after the
    // glide starts at frame 128, the right channel is down to about 1/e of its level.
    EXPECT_NEAR(panned.right[128 + 152], 0.35371f / std::exp(1.0f), 1e-3f) << "20 ms over two pi, from the next tick";
}

TEST(InstrumentRendering, LevelAndPanGlideAllTheWayWithoutAStep) {
    for (const int parameter : {MvnInstrument::kLevel, MvnInstrument::kPan}) {
        InstrumentRig rig({.description = R"({"isSynth": false})"});
        rig.load("{}");
        rig.render(512, 1.0f);
        rig->setParameter(parameter, 0.25f);
        const Signal out = rig.render(9600, 1.0f).left;
        const float target = out.back();
        // If the parameter had no effect, the search below would find no start.
        ASSERT_NE(target, out.front()) << parameter;

        // The glide narrows the distance by the same share at every sample, so no move is larger than the one before.
        const auto start = std::ranges::find_if(out, [&](float each) { return each != out.front(); }) - out.begin();
        float largestStep = 0.0f;
        // The start is at least 1, because the front cannot differ from itself, so frame - 2 stays
        // inside the signal.
        for (auto frame = static_cast<std::size_t>(start) + 1; frame < out.size(); ++frame) {
            const float step = std::abs(out[frame] - out[frame - 1]);
            EXPECT_LE(step, std::abs(out[frame - 1] - out[frame - 2]) + 1e-6f) << parameter << " at " << frame;
            largestStep = std::max(largestStep, step);
        }
        // A jump in a single sample would pass the loop above, as its own size is never measured
        // and every later step is 0. Asking for a visible step after the first one catches it.
        EXPECT_GT(largestStep, 1e-4f) << parameter;
        EXPECT_LT(std::abs(out[4800] - target), 1e-5f) << parameter << ": arrived within 100 ms";
    }
}

TEST(InstrumentRendering, WithoutModulesItSoundsTheSameInBlocksOfAnySize) {
    // Each block size cuts the control periods differently, and long blocks may be rendered in one piece. Level, pan
    // and "Wet" move every 1024 frames, so that the glides and their ends at the ticks fall inside blocks. An
    // instrument that steps down before its first tick starts to fade at that tick.
    constexpr int kFrames = 4096;
    const Signal input = noise(kFrames, 0.5f, 3);
    const auto play = [&](int blockFrames, bool steppedDown) {
        InstrumentRig rig({.description = R"({"isSynth": false, "modulatorsRate": 32})"});
        if (steppedDown)
            rig->makePrimary(false);
        else
            rig.load("{}");
        Signal left = input, right = input;
        StereoSignal out{Signal(kFrames), Signal(kFrames)};
        for (int frame = 0; frame < kFrames; frame += blockFrames) {
            // Each block size divides 1024, so every run moves the parameters at frames 1024, 2048
            // and 3072. At 1024, for example, move is 0.25, which gives Level 0.375, pan 0.75 and
            // "Wet" 0.25.
            if (frame % 1024 == 0 && frame > 0) {
                const float move = static_cast<float>(frame) / kFrames;
                rig->setParameter(MvnInstrument::kLevel, 0.25f + move / 2.0f);
                rig->setParameter(MvnInstrument::kPan, 1.0f - move);
                rig->setParameter(MvnInstrument::kWet, move);
            }
            float* inputs[] = {left.data() + frame, right.data() + frame};
            float* outputs[] = {out.left.data() + frame, out.right.data() + frame};
            rig.process(inputs, outputs, std::min(blockFrames, kFrames - frame));
        }
        return out;
    };
    // Samples are compared as words because == takes -0 and +0 for equal.
    const auto bits = [](const Signal& samples) {
        std::vector<std::uint32_t> words(samples.size());
        std::ranges::transform(samples, words.begin(),
                               [](float sample) { return std::bit_cast<std::uint32_t>(sample); });
        return words;
    };

    for (const bool steppedDown : {false, true}) {
        // Blocks of one frame can hold no cut inside them, which makes them the reference for all
        // larger sizes.
        const StereoSignal reference = play(1, steppedDown);
        // Without this check, a level that never moved would let every comparison below pass.
        // Frames 500 and 3000 lie on either side of the first two moves.
        ASSERT_NE(reference.right[3000] / input[3000], reference.right[500] / input[500]) << "the level moves";
        for (const int blockFrames : {16, 64, 256, 1024}) {
            const StereoSignal out = play(blockFrames, steppedDown);
            EXPECT_EQ(bits(out.left), bits(reference.left)) << blockFrames << (steppedDown ? ", stepped down" : "");
            EXPECT_EQ(bits(out.right), bits(reference.right)) << blockFrames << (steppedDown ? ", stepped down" : "");
        }
    }
}

TEST(InstrumentRendering, AtFullWetAndUnitLevelTheMixStillRoundsThroughTheInputInEveryMode) {
    // out = ((out - in) x Wet + in) x gain, with Wet and gain 1, turns -0 into +0 and a denormal sum into 0 where the
    // processor flushes; an effect's output loses what the input's rounding takes. That must hold in each mode of
    // denormal operands and results, with and without a module.
    constexpr unsigned kDenormalsAreZero = 0x40;
    const float kSamples[] = {0.25f, -0.0f, 0.0f, 1e-40f,  -1e-40f, 1.2e-38f, -3.0f,
                              1e15f, 1e-8f, 7.0f, -1e-45f, 4e-38f,  -3.2e-38f};
    const unsigned savedMode = _mm_getcsr();
    for (const unsigned mode :
         {0u, unsigned{_MM_FLUSH_ZERO_ON}, kDenormalsAreZero, _MM_FLUSH_ZERO_ON | kDenormalsAreZero}) {
        for (const bool withModule : {false, true}) {
            // The mode is set before the rig is built, so that loading and rendering both run in
            // it.
            _mm_setcsr((savedMode & ~(_MM_FLUSH_ZERO_ON | kDenormalsAreZero)) | mode);
            InstrumentRig rig({.description = R"({"isSynth": false})"});
            // The first three values and the last set Level to 1, pan to the centre and "Wet" to
            // 1. The recorder's sixth value is its gain of 0.75.
            rig.load(withModule ? R"({"parameters": [1.0, 0.5, 0.5, 0.0, 0.0, 0.0, 1.0], "fxs": [
                    {"path": "@Recorder", "uid": "gain", "parameters": ["-", "-", "-", "-", "-", 0.75]}]})"
                                : R"({"parameters": [1.0, 0.5, 0.5, 0.0, 0.0, 0.0, 1.0]})");
            rig.render(64);
            Signal left(std::begin(kSamples), std::end(kSamples));
            Signal right(left.rbegin(), left.rend());
            StereoSignal out{Signal(left.size()), Signal(left.size())};
            float* inputs[] = {left.data(), right.data()};
            float* outputs[] = {out.left.data(), out.right.data()};
            rig.process(inputs, outputs, static_cast<int>(left.size()));

            volatile float one = 1.0f; // Not to be folded away: in some modes it is no product's identity.
            volatile float gain = 0.75f;
            for (std::size_t frame = 0; frame < left.size(); ++frame) {
                for (const auto& [in, got] :
                     {std::pair{left[frame], out.left[frame]}, {right[frame], out.right[frame]}}) {
                    const float processed = withModule ? in * gain : in;
                    // The expected value is worked out under the same mode as the rendering, so
                    // the saved mode may return only after the comparisons. With the module, an
                    // input of -3 becomes -2.25; the difference is 0.75, and adding the input
                    // gives -2.25 again.
                    const float expected = ((processed - in) * one + in) * one;
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected))
                        << "mode " << mode << (withModule ? ", module" : "") << ", input " << in;
                }
            }
            _mm_setcsr(savedMode);
        }
    }
}

TEST(InstrumentRendering, AtFullWetAndUnitGainsTheOutputStageGivesTheBitsOfTheWholeMixForAnyPairOfSamples) {
    // Where denormal operands read as 0 but denormal results are kept, (out - in) + in can fall below the smallest
    // normal while each of its terms is normal, and the product by 1 after it then gives 0. An effect's output may be
    // anything beside its input, so the pairs here are chosen freely: such sums, zeros, infinities and NaNs.
    constexpr unsigned kDenormalsAreZero = 0x40;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const auto word = [](std::uint32_t bits) { return std::bit_cast<float>(bits); };
    // Traced for the first pair: out - in rounds to 2^-125, and adding in gives 2^-126 - 2^-149,
    // which is denormal. Where denormal operands read as 0 but results are kept, the last product
    // by 1 turns this into 0. A shortcut that returned out would give 2^-126 instead.
    const std::pair<float, float> kProcessedOverInput[] = {
        {word(0x00800000), word(0x80800001)}, // 2^-126 over -(2^-126 + 2^-149): the sum is 2^-126 - 2^-149
        {word(0x80800000), word(0x00e3523d)},
        {word(0x00800000), word(0x80834f01)},
        {-0.0f, 0.0f},
        {0.0f, -0.0f},
        {1e-40f, -3e-39f},
        {-2e-38f, 1e-45f},
        {kInfinity, 1.0f},
        {-kInfinity, kInfinity},
        {word(0x7fc12345), 0.5f},
        {0.5f, word(0xff812345)},
        {1e15f, -1e-8f},
        {0.25f, -0.75f},
    };
    constexpr std::size_t kFrames = std::size(kProcessedOverInput);
    const unsigned savedMode = _mm_getcsr();
    for (const unsigned mode :
         {0u, unsigned{_MM_FLUSH_ZERO_ON}, kDenormalsAreZero, _MM_FLUSH_ZERO_ON | kDenormalsAreZero}) {
        _mm_setcsr((savedMode & ~(_MM_FLUSH_ZERO_ON | kDenormalsAreZero)) | mode);
        Mvn::OutputStage stage;
        stage.setMix(Mvn::OutputStage::Mix::Crossfade);
        stage.setSampleRate(48000.0f);
        stage.setVolume(1.0f);
        stage.setPan(0.5f);
        stage.setWet(1.0f);
        // Without the snap the stage could still be gliding towards these values, and the expected
        // formula holds only for gains of exactly 1.
        stage.snap();
        // The right channel takes the pairs backwards, so that each meets both the groups of four and the rest.
        StereoSignal processed{Signal(kFrames), Signal(kFrames)}, input{Signal(kFrames), Signal(kFrames)};
        for (std::size_t frame = 0; frame < kFrames; ++frame) {
            std::tie(processed.left[frame], input.left[frame]) = kProcessedOverInput[frame];
            std::tie(processed.right[frame], input.right[frame]) = kProcessedOverInput[kFrames - 1 - frame];
        }
        // The stage works in place on the processed signal, so it gets a copy; the original is
        // needed for the expected values.
        StereoSignal out = processed;
        const float* dry[] = {input.left.data(), input.right.data()};
        float* outputs[] = {out.left.data(), out.right.data()};
        stage.process(dry, outputs, static_cast<int>(kFrames), false);

        volatile float one = 1.0f; // Not to be folded away: in one mode it is no product's identity.
        for (std::size_t frame = 0; frame < kFrames; ++frame) {
            for (const auto& [from, in, got] : {std::tuple{processed.left[frame], input.left[frame], out.left[frame]},
                                                {processed.right[frame], input.right[frame], out.right[frame]}}) {
                // Reading through volatile makes the arithmetic happen at run time, in the mode
                // set above, and not at compile time.
                const volatile float wet = from, dryInput = in;
                const float expected = ((wet - dryInput) * one + dryInput) * one;
                // Comparing bits also covers NaNs, which are unequal even to themselves as floats.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected))
                    << "mode " << mode << ", " << from << " over " << in;
            }
        }
        _mm_setcsr(savedMode);
    }
}

TEST(InstrumentRendering, ACopyOfTheInputGivesTheBitsOfTheWholeMixInEveryMode) {
    // The copy takes each sample plus 0, which is the whole mix of a sample over itself in most modes but not in all,
    // and not for an infinity. Each block below is a prefix of the samples, so that the first ones run without the
    // infinities at the end, through the groups of eight, of four and the rest; the right channel is the left negated.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const auto word = [](std::uint32_t bits) { return std::bit_cast<float>(bits); };
    const float kSamples[] = {
        0.0f,
        -0.0f,
        1e-45f,
        -1e-45f,
        word(0x007fffff),
        word(0x807fffff),
        word(0x00800000),
        word(0x80800000),
        0.25f,
        -0.75f,
        1e15f,
        -3e38f,
        word(0x7fc12345),
        word(0xff812345),
        1.0f,
        word(0x80000001),
        -1e-40f,
        0.5f,
        -2.0f,
        kInfinity,
        -kInfinity,
    };
    constexpr int kFrames = static_cast<int>(std::size(kSamples));
    constexpr unsigned kDenormalsAreZero = 0x40;
    constexpr unsigned kModeBits = _MM_ROUND_MASK | _MM_FLUSH_ZERO_ON | kDenormalsAreZero;
    const unsigned savedMode = _mm_getcsr();
    // Rounding matters for zeros. When rounding down, 0 - 0 is -0, and -0 + 0 is -0 again, so the
    // whole mix of +0 is -0, while +0 plus 0 stays +0. For an infinity the difference is a NaN,
    // while infinity plus 0 stays infinite.
    for (const unsigned rounding : {_MM_ROUND_NEAREST, _MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
        for (const unsigned flushing :
             {0u, unsigned{_MM_FLUSH_ZERO_ON}, kDenormalsAreZero, _MM_FLUSH_ZERO_ON | kDenormalsAreZero}) {
            Mvn::OutputStage stage;
            stage.setMix(Mvn::OutputStage::Mix::Crossfade);
            stage.setSampleRate(48000.0f);
            // Volume and pan stay at the stage's defaults, which have to amount to a gain of 1 for
            // the expected formula to hold.
            stage.setWet(1.0f);
            stage.snap();
            // The copy is compared with a mix at fixed gains, so no glide may be under way. This
            // check stands before the mode is changed, since a failed ASSERT leaves the test at
            // once and would skip the restoring line.
            ASSERT_TRUE(stage.holdsStill());
            const unsigned mode = rounding | flushing;
            _mm_setcsr((savedMode & ~kModeBits) | mode);
            volatile float one = 1.0f; // Not to be folded away: in one mode it is no product's identity.
            // Runs the copy twice, into separate buffers and onto its own input. The second run
            // works on a copy of the signal, so that the untouched input can still supply the
            // expected values.
            const auto expectWholeMix = [&](const StereoSignal& input, const std::string& block) {
                const int count = static_cast<int>(input.left.size());
                StereoSignal apart{Signal(count), Signal(count)}, inPlace = input;
                const float* dry[] = {input.left.data(), input.right.data()};
                float* outputs[] = {apart.left.data(), apart.right.data()};
                stage.processCopyOfDry(dry, outputs, count);
                const float* inPlaceDry[] = {inPlace.left.data(), inPlace.right.data()};
                float* inPlaceOutputs[] = {inPlace.left.data(), inPlace.right.data()};
                stage.processCopyOfDry(inPlaceDry, inPlaceOutputs, count);
                for (int frame = 0; frame < count; ++frame) {
                    for (const auto& [in, got, gotInPlace] :
                         {std::tuple{input.left[frame], apart.left[frame], inPlace.left[frame]},
                          {input.right[frame], apart.right[frame], inPlace.right[frame]}}) {
                        const volatile float sample = in;
                        const float expected = ((sample - sample) * one + sample) * one;
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected))
                            << "mode " << mode << ", " << in << " at " << frame << " " << block;
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(gotInPlace), std::bit_cast<std::uint32_t>(expected))
                            << "mode " << mode << ", " << in << " at " << frame << " in place " << block;
                    }
                }
            };
            // Blocks of up to 19 frames hold no infinity, and 20 and 21 bring them in one by one.
            // The full 21 frames split into two groups of eight, one of four and a single rest.
            for (int count = 1; count <= kFrames; ++count) {
                StereoSignal input{Signal(kSamples, kSamples + count), Signal(count)};
                for (int frame = 0; frame < count; ++frame)
                    input.right[frame] = -kSamples[frame];
                expectWholeMix(input, "in a block of " + std::to_string(count));
            }
            // One infinity among small finite samples, at each frame of either channel: each frame of a group of eight
            // or four is checked in a lane of its own, and none of the others may hide it.
            const float kSmall[] = {0.25f, -0.75f, 0.5f, -0.0f, 1e-45f, word(0x807fffff), 0.0f};
            for (int channel = 0; channel < 2; ++channel) {
                for (int at = 0; at < kFrames; ++at) {
                    StereoSignal input{Signal(kFrames), Signal(kFrames)};
                    for (int frame = 0; frame < kFrames; ++frame) {
                        input.left[frame] = kSmall[frame % std::size(kSmall)];
                        input.right[frame] = -kSmall[(frame + 3) % std::size(kSmall)];
                    }
                    (channel == 0 ? input.left : input.right)[at] = channel == 0 ? kInfinity : -kInfinity;
                    expectWholeMix(input, "with an infinity on channel " + std::to_string(channel));
                }
            }
            _mm_setcsr(savedMode);
        }
    }
}

TEST(InstrumentRendering, ALevelOfZeroGivesTheSignOfTheLastOneSet) {
    // The sign of the silent samples follows the level's zero, so +0 after -0 is a change.
    InstrumentRig rig({.description = R"({"isSynth": false})"});
    rig.load(R"({"parameters": [-0.0]})");
    ASSERT_TRUE(std::signbit(rig.render(512, 0.5f).left.back()));
    // The two zeros compare as equal, so a check for changes made with == alone would miss this
    // one and leave the output at -0.
    rig->setParameter(MvnInstrument::kLevel, 0.0f);
    rig.render(512, 0.5f);
    const StereoSignal out = rig.render(512, 0.5f);
    EXPECT_FALSE(std::signbit(out.left.back()));
    EXPECT_FALSE(std::signbit(out.right.back()));
}

TEST(InstrumentRendering, AnEffectProductMixesItsInput) {
    // The input is 1, the effect halves it and "Wet" is 0.25. A crossfade keeps 0.75 of the input
    // and adds 0.25 x 0.5, which makes 0.875; as a mix level, the input stays whole and the sum is
    // 1.125. A synth ignores "Wet": its input is dropped, or runs through the effect and comes out
    // as 0.5.
    const struct {
        const char* description;
        float expected;
    } kCases[] = {
        {R"({"isSynth": false})", 0.75f + 0.25f * 0.5f},
        {R"({"isSynth": false, "dryWetIsMixLevel": true})", 1.0f + 0.25f * 0.5f},
        {R"({"isSynth": false, "instrumentOutputGain": 2.0})", 2.0f * (0.75f + 0.25f * 0.5f)},
        {R"({"isSynth": true})", 0.0f},
        {R"({"isSynth": true, "copyInputsToOutputsBeforeProcessing": true})", 0.5f},
    };
    for (const auto& [description, expected] : kCases) {
        InstrumentRig rig({.description = description});
        rig.load(R"({"parameters": [1.0, 0.5, 0.5, 0.0, 0.0, 0.0, 0.25], "fxs": [
            {"path": "@Recorder", "uid": "half", "parameters": ["-", "-", "-", "-", "-", 0.5]}]})");
        EXPECT_NEAR(rig.render(1, 1.0f).left[0], expected, kTolerance) << description << ": a load does not glide";
    }
}

TEST(InstrumentRendering, AddingTheWetSignalKeepsTheSignOfASilentInput) {
    // The input passes through untouched: Wet x -0 + -0 is -0, steady and while Wet glides.
    InstrumentRig rig({.description = R"({"isSynth": false, "dryWetIsMixLevel": true})"});
    rig.load(R"({"parameters": [1.0, 0.5, 0.5, 0.0, 0.0, 0.0, 0.25]})");
    // Comparing with 0 accepts either zero, so the sign bit has to be tested as well.
    const auto allNegativeZeros = [](const StereoSignal& out) {
        return std::ranges::all_of(out.left, [](float sample) { return sample == 0.0f && std::signbit(sample); }) &&
               std::ranges::all_of(out.right, [](float sample) { return sample == 0.0f && std::signbit(sample); });
    };
    EXPECT_TRUE(allNegativeZeros(rig.render(64, -0.0f)));
    rig->setParameter(6, 0.75f);
    EXPECT_TRUE(allNegativeZeros(rig.render(64, -0.0f)));
}

TEST(InstrumentRendering, DefaultsHoldWithoutStoredParametersAndMissingChannelsAreSilence) {
    // A modulatorsRate of 0 must still let a block render to its end.
    InstrumentRig rig({.description = R"({"isSynth": false, "modulatorsRate": 0})"});
    rig.load("{}");
    Signal in = constant(300, 1.0f);
    Signal out(300);
    float* leftOnly[] = {in.data(), nullptr};

    float* toLeft[] = {out.data(), nullptr};
    rig.process(leftOnly, toLeft, 300);
    EXPECT_NEAR(out.back(), 0.5f, kTolerance);

    // The right input is absent in both turns, once as a null channel and once with the whole
    // array. Only the right output is connected, so any sound there would have leaked over from
    // the left. The call with 0 frames must be accepted too.
    for (float** inputs : {static_cast<float**>(leftOnly), static_cast<float**>(nullptr)}) {
        out.assign(300, 0.0f);
        float* toRight[] = {nullptr, out.data()};
        rig.process(inputs, toRight, 300);
        rig.process(inputs, toRight, 0);
        EXPECT_EQ(peak(out), 0.0f);
    }
}

TEST(InstrumentRendering, NamesAndShowsItsOwnParameters) {
    InstrumentRig rig;
    EXPECT_EQ(rig->getParameterDisplay(MvnInstrument::kLevel, 0.5f), "-6.0 dB");
    // 0.0005 would be about -66 dB, which is already shown as minus infinity.
    EXPECT_EQ(rig->getParameterDisplay(MvnInstrument::kLevel, 0.0005f), "-oo");
    EXPECT_EQ(rig->getParameterDisplay(MvnInstrument::kTranspose, 0.0f), "-12");
    EXPECT_EQ(rig->getParameterName(MvnInstrument::kWet), "Unused");
    EXPECT_EQ(rig->getParameterName(7), "");
    EXPECT_EQ(InstrumentRig({.description = R"({"isSynth": false})"})->getParameterName(MvnInstrument::kWet), "Wet");

    // The range from 0 to 1 maps to -12 to +12, and the new value is looked up after a block has
    // been rendered.
    rig->setParameter(MvnInstrument::kTranspose, 1.0f);
    rig.render();
    EXPECT_EQ(rig->performance.transpose, 12.0f);
}

TEST(InstrumentRendering, LayersThatAreOffMutedOrKeptOutOfTheMixAreNotHeard) {
    // The first case is the control: it shows that the same layer is heard when nothing holds it
    // back.
    const struct {
        const char* layerMembers;
        float expected;
    } kCases[] = {
        {R"("isOff": false)", kOneNote},
        {R"("isOff": true)", 0.0f},
        {R"("parameters": [0.0])", 0.0f},
        {R"("pluginSettings": {"dontMixIntoOutput": true})", 0.0f},
    };
    for (const auto& [layerMembers, expected] : kCases) {
        InstrumentRig rig;
        rig.load(std::string(R"({"layers": [{"path": "@MvnLayer", "uid": "L", )") + layerMembers +
                 R"(, "oscs": [{"path": "@TestOsc", "pluginSettings": {"constant": true}, "uid": "osc"}]}]})");
        rig.noteOn();
        EXPECT_NEAR(rig.settledLevel(), expected, kTolerance) << layerMembers;
    }
}

TEST(InstrumentRendering, TheProductChoosesWhetherIdleAndBypassedLayersAreRenderedAndTicked) {
    InstrumentRig thrifty({.description = R"({"dontProcessModsOnIdleLayers": true})"});
    InstrumentRig thorough({.description = R"({"dontRenderIdleLayers": false, "dontRenderBypassedLayers": false})"});
    for (InstrumentRig* rig : {&thrifty, &thorough}) {
        MvnLayer& layer = rig->addSoundingLayer("layer");
        auto& recorder = dynamic_cast<Recorder&>(*layer.addEffect("@Recorder", "recorder"));
        layer.setParameter(MvnLayer::kBypass, 0.0f);
        // This block takes up the edits above, so that the log covers just the next 128 frames,
        // one full control period.
        rig->render();
        recorder.takeLog();
        rig->render(128);
        EXPECT_EQ(recorder.takeLog(), rig == &thorough ? Texts{"block 128"} : Texts{});
        EXPECT_EQ((*rig)->isReady(), rig == &thrifty);

        recorder.setParameter(Recorder::kGain, 0.5f);
        rig->render(128);
        EXPECT_FALSE((*rig)->isReady()) << "a changed parameter earns a resting layer a tick";
    }
}

TEST(InstrumentRendering, SoloOnAndOffLeavesEveryLayerAudibleAndNoNoteHanging) {
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive);
        InstrumentRig rig({.description = exclusive ? "{}" : R"({"exclusiveLayerSolo": false})"});
        MvnLayer& first = rig.addSoundingLayer("first");
        MvnLayer& second = rig.addSoundingLayer("second");
        rig.addSoundingLayer("third");
        // Controller 64 is the sustain pedal. Held down, it keeps the notes sounding after their
        // key goes up.
        rig.sendMidi(0xB0, 64, 127);
        rig.noteOn();
        EXPECT_NEAR(rig.settledLevel(), 3 * kOneNote, kTolerance);

        first.setSolo(true);
        EXPECT_NEAR(rig.settledLevel(), kOneNote, kTolerance);
        second.setSolo(true);
        // With exclusive solo the second layer takes the solo away from the first; otherwise both
        // keep it and both are heard.
        EXPECT_EQ(first.isSolo(), !exclusive);
        EXPECT_NEAR(rig.settledLevel(), exclusive ? kOneNote : 2 * kOneNote, kTolerance);

        // Key and pedal go up while the third layer is kept silent by the solos. If it missed
        // either, its note would come back once the solos end.
        rig.noteOff();
        rig.sendMidi(0xB0, 64, 0);
        rig.render();
        first.setSolo(false);
        second.setSolo(false);
        EXPECT_EQ(rig.settledLevel(), 0.0f);
        rig.noteOn();
        EXPECT_NEAR(rig.settledLevel(), 3 * kOneNote, kTolerance);

        // A solo has to vanish with its layer, or the two that remain would stay muted.
        second.setSolo(true);
        rig->removeModule("second");
        EXPECT_NEAR(rig.settledLevel(), 2 * kOneNote, kTolerance);
    }
}

TEST(InstrumentRendering, ALayerThatFellSilentBeforeItWasMutedStillHearsKeyAndPedalGoUp) {
    InstrumentRig rig;
    MvnLayer& layer = rig.addSoundingLayer("layer");
    const auto sendWhileSilentAndOff = [&](int status, int number) {
        layer.fadeOutAllVoices();
        // The layer has to be inactive before it is switched off, because a layer with sounding
        // voices would not show whether a resting one still gets the release.
        rig.settledLevel();
        ASSERT_FALSE(layer.isActive());
        layer.setOff(true);
        rig.sendMidi(status, number, 0);
        rig.render();
        layer.setOff(false);
    };
    rig.sendMidi(0xB0, 64, 127);
    rig.noteOn(60);
    rig.render();
    sendWhileSilentAndOff(0x80, 60);
    EXPECT_EQ(layer.getNumHeldNotes(), 0);
    sendWhileSilentAndOff(0xB0, 64);

    // Had the pedal's release been missed, this short note would be sustained and the level would
    // not fall to 0.
    rig.noteOn();
    rig.noteOff();
    EXPECT_EQ(rig.settledLevel(), 0.0f);
}

TEST(InstrumentRendering, ALoadedSoloHoldsAndANoteChokesItsExclusiveZone) {
    const auto layer = [](const std::string& uid, const std::string& members) {
        return R"({"path": "@MvnLayer", "uid": ")" + uid +
               R"(", "oscs": [{"path": "@TestOsc", "pluginSettings": {"constant": true}, "uid": "o"}], )" + members +
               "}";
    };
    // The sixth layer parameter is the solo. With it only "a" is heard; without it both layers
    // share zone 3, so one note chokes the other. Either way a single note remains.
    const std::string soloed = R"("parameters": ["-", "-", "-", "-", "-", 1.0])";
    const std::string zoned = R"("pluginSettings": {"exclusiveZone": 3})";
    for (const char* description : {"{}", R"({"exclusiveLayerSolo": false})"}) {
        InstrumentRig rig({.description = description});
        // Both patches load into the same rig, so the second also shows that the solo of the first
        // does not linger.
        for (const std::string& members : {soloed, zoned}) {
            rig.load(R"({"layers": [)" + layer("a", members) + "," + layer("b", zoned) + "]}");
            rig.noteOn();
            EXPECT_NEAR(rig.settledLevel(), kOneNote, kTolerance) << description << members;
        }
    }
}

TEST(InstrumentRendering, ABlockDuringAnEditIsSilentButItsReleasesAndTransportArriveLater) {
    InstrumentRig rig;
    rig.addSoundingLayer("layer");
    Recorder& recorder = rig.addRecorder();
    rig.noteOn();
    rig.render();
    recorder.takeLog();
    {
        // The edit is held on the very thread that renders, so the block must give silence at
        // once; waiting for the lock would never end.
        const Mvn::EditLock::Edit edit(rig->getEditLock());
        rig->transportStarted();
        rig->transportStopped();
        rig.noteOn(70);
        // A note-on with velocity 0 is a release. It is kept and arrives as a note-off, 128, with
        // velocity 127, while the real note-on for key 70 is dropped.
        rig.sendMidi(0x90, 60, 0);
        EXPECT_EQ(peak(rig.render().left), 0.0f);
        EXPECT_EQ(recorder.takeLog(), Texts{});
    }
    rig.render(8);
    EXPECT_EQ(recorder.takeLog(), (Texts{"play", "stop", "midi 128 60 127", "block 8"}));
    EXPECT_EQ(rig.settledLevel(), 0.0f);
    EXPECT_EQ(rig->performance.heldNoteCount, 0);

    rig.noteOn();
    rig.render();
    {
        const Mvn::EditLock::Edit edit(rig->getEditLock());
        // The releases of a key that is not down fill the store before the one that counts
        // arrives. Even if that one is lost, the held note has to end.
        for (int flood = 0; flood < 2000; ++flood)
            rig.noteOff(10);
        rig.noteOff();
        rig.render();
    }
    EXPECT_EQ(rig.settledLevel(), 0.0f) << "more releases than can be kept";
}

TEST(InstrumentRendering, AParameterPresetMutesForItsDelayAndDecaysWithoutAClick) {
    InstrumentRig rig({.description = R"({"savePresetsAsParameters": true, "silentDelayMsAfterPresetChanges": 100})"});
    rig.addSoundingLayer("layer");
    Recorder& recorder = rig.addRecorder();
    rig.noteOn();
    rig.settledLevel();

    rig.load(R"({"params": []})");
    recorder.takeLog();
    const Signal tail = rig.render().left;
    EXPECT_NEAR(tail[0], kOneNote, kTolerance);
    // The last sample put out decays by 0.98 per frame, so after two frames 0.98 x 0.98 = 0.9604
    // of it is left.
    EXPECT_NEAR(tail[2], kOneNote * 0.9604f, kTolerance);
    for (int block = 2; block <= 9; ++block)
        EXPECT_EQ(peak(rig.render().left), 0.0f);
    // The recorder logged nothing, so effects do not run while the preset change mutes the output.
    EXPECT_EQ(recorder.takeLog(), Texts{});

    EXPECT_EQ(peak(rig.render().left), 0.0f) << "the old note has ended";
    EXPECT_EQ(recorder.takeLog().size(), 4u);
}

TEST(InstrumentRendering, OneThatSteppedDownOnlyEndsNotesAndFadesWithinASecond) {
    InstrumentRig rig({.description = R"({"isSynth": false})"});
    Recorder& recorder = rig.addRecorder();
    rig.render();
    rig->makePrimary(false);
    recorder.takeLog();
    // Only messages that let go may pass: both kinds of note-off, the pedal going up and the pitch
    // wheel at its centre. The new note, the pedal going down and controller 1 are dropped.
    for (const auto& [status, first, second] : {std::array{0x90, 60, 100},
                                                {0x91, 61, 0},
                                                {0x80, 62, 9},
                                                {0xB0, 64, 127},
                                                {0xB0, 64, 0},
                                                {0xB0, 1, 1},
                                                {0xE0, 0, 64}})
        rig.sendMidi(status, first, second);

    // 24000 frames are half a second at 48 kHz. The default level of 0.5 is then halved to 0.25,
    // and the second half takes it to 0.
    EXPECT_NEAR(rig.render(24000, 1.0f).left.back(), 0.25f, kTolerance);
    EXPECT_EQ(linesStarting(recorder.takeLog(), "midi"),
              (Texts{"midi 129 61 127", "midi 128 62 9", "midi 176 64 0", "midi 224 0 64"}));
    EXPECT_FALSE(rig->isReady());
    EXPECT_EQ(rig.render(24000, 1.0f).left.back(), 0.0f);
    EXPECT_TRUE(rig->isReady());
}

TEST(InstrumentRendering, OneThatSteppedDownStillFollowsItsLevelAndPan) {
    const auto fadeWith = [](bool setLate) {
        InstrumentRig rig({.description = R"({"isSynth": false})"});
        rig.render();
        if (!setLate) {
            rig->setParameter(MvnInstrument::kLevel, 1.0f);
            rig->setParameter(MvnInstrument::kPan, 0.0f);
        }
        rig->makePrimary(false);
        rig.render(4800, 1.0f);
        if (setLate) {
            rig->setParameter(MvnInstrument::kLevel, 1.0f);
            rig->setParameter(MvnInstrument::kPan, 0.0f);
        }
        // Both runs render the same number of frames after stepping down. The last 9600 leave the
        // late glide time to arrive, so only a parameter ignored during the fade could set the
        // ends apart.
        return rig.render(9600, 1.0f);
    };
    const StereoSignal early = fadeWith(false);
    const StereoSignal late = fadeWith(true);
    // This rules out that both runs agree merely because they are silent. Level 1 hard left gives
    // about 1.414, and after 14400 of 48000 frames about 0.7 of the fade is left, so nearly 1 is
    // expected.
    ASSERT_GT(early.left.back(), 0.5f);
    EXPECT_NEAR(late.left.back(), early.left.back(), kTolerance);
    EXPECT_NEAR(late.right.back(), early.right.back(), kTolerance);
}

TEST(InstrumentRendering, PlayingAllocatesNothing) {
    InstrumentRig rig;
    rig.addSoundingLayer("layer").addEffect("@Recorder", "inLayer");
    rig.addRecorder();
    rig->addEffect("@FxBus", "bus");
    rig->addMidiPlayer("@TestEcho", "player");
    rig->addModulator("@TestLevel", "level");
    rig.noteOn();
    // The release falls at frame 300, inside the counted block of 512, so cutting a block at an
    // event is counted too.
    rig.sendMidi(0x80, 60, 0, 300);

    // The buffers are allocated here, outside the counted function. Inside it, the new level
    // starts a glide and the transport sends an event, so these paths have to manage without
    // allocating as well.
    StereoSignal out{Signal(512), Signal(512)};
    float* outputs[] = {out.left.data(), out.right.data()};
    const auto play = [&] {
        rig->setParameter(MvnInstrument::kLevel, 1.0f);
        rig->transportStarted();
        rig.process(nullptr, outputs, 512);
    };
    EXPECT_EQ(countAllocations(play), 0u);
    // A block that gave only silence, for instance because it was skipped, would allocate nothing
    // and prove nothing.
    EXPECT_GT(peak(out.left), 0.0f);
}

} // namespace
