/*
 * Sends audio, MIDI and transport through the shell as a host would, and checks both what the
 * engine inside hears and what comes back. The engine is a probe: it writes notes about the calls
 * it receives, and its afterBlock hook can read or overwrite the buffers of a block. Reading the
 * notes also empties them, so each expectation covers only what happened since the last one. Since
 * start() builds a new shell and probe, hooks and shell settings have to be set after it.
 */
#include "tests/engine/host/ShellRig.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Signals.h"

#include <cmath>
#include <limits>
#include <xmmintrin.h>

namespace {

using namespace Testing;
using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

class ShellAudio : public ShellRig {
protected:
    Signal render(const Signal& input) { return host->process(Host::Audio{input})[0]; }
    // Plays one block of silence and returns what the probe noted since its notes were last taken,
    // not only during this block.
    std::vector<std::string> notesOfBlock() {
        render(Signal(64));
        return probe->takeNotes();
    }
};

TEST_F(ShellAudio, UpsamplesLinearlyAndDecimatesThroughAHalfBandFilter) {
    start(R"({"numDecimators": 1})");
    Signal heard;
    probe->afterBlock = [&](float** inputs, float**, int frames) { heard.assign(inputs[0], inputs[0] + frames); };
    render({0, 1});
    // Each new frame is preceded by the midpoint between it and the frame before. The last sample
    // is carried over to the next block, hence the (1 + 0) / 2 = 0.5 below.
    EXPECT_THAT(heard, ElementsAre(0, 0, 0.5f, 1));
    render({0});
    EXPECT_THAT(heard, ElementsAre(0.5f, 0));
    EXPECT_NEAR(render(constant(64, 1)).back(), 0.79996f, 1e-5f);

    const auto responseTo = [&](int sample) {
        start(R"({"numDecimators": 1})");
        probe->afterBlock = [sample](float**, float** outputs, int) { outputs[0][sample] = 1; };
        return render(Signal(32));
    };
    // An odd sample meets only the centre tap of the half-band filter, 0.5, which the level of 0.8
    // turns into 0.4. An even one meets the 18 mirrored taps checked below.
    EXPECT_EQ(responseTo(1), impulse(32, 0.4f, 9));
    const Signal taps = responseTo(0);
    EXPECT_FLOAT_EQ(taps[0], 0.8f * 5.18944944e-05f);
    EXPECT_FLOAT_EQ(taps[8], 0.8f * 0.314356238f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(taps[i], taps[17 - i]);
}

TEST_F(ShellAudio, RunsTheEngineAndItsMidiAtTheOversampledRate) {
    start();
    shell->setOversampling(2);
    // Two stages make four times the rate: 48000 becomes 192000, 64 frames become 256, and an
    // event at frame 10 moves to 40.
    EXPECT_THAT(probe->takeNotes(), ElementsAre("rate 192000", "block 256"));

    int rendered = 0;
    probe->afterBlock = [&](float**, float**, int frames) { rendered += frames; };
    host->sendMidi({0x90, 60, 100}, 10);
    EXPECT_THAT(notesOfBlock(), ElementsAre("midi 144 60 100 at 40"));
    EXPECT_EQ(rendered, 256);
    EXPECT_THAT(notesOfBlock(), IsEmpty());

    // Requests are limited to 0 to 4 stages.
    for (const auto& [asked, taken] : {std::pair{9, 4}, {3, 3}, {-1, 0}}) {
        shell->setOversampling(asked);
        EXPECT_EQ(shell->getOversampling(), taken);
        // The last 960 frames hold ten whole cycles of 500 Hz, with the filter's onset cut off.
        // Any oversampling brings the level down to 0.8.
        EXPECT_NEAR(amplitudeAt(lastFrames(render(sine(1200, 500, 48000)), 960), 500, 48000), taken ? 0.8 : 1, 0.002);
    }
}

TEST_F(ShellAudio, TakesAnyArrangementOfBuffers) {
    for (const int stages : {0, 1}) {
        start();
        shell->setOversampling(stages);
        shell->setGains(0.5f, 3.0f);
        // The two gains multiply to 1.5, and one oversampling stage takes that down to 0.8 of it.
        const float gain = stages > 0 ? 1.2f : 1.5f;

        Signal left = constant(200, 1), right = constant(200, 0.5f);
        float* inputs[] = {left.data(), right.data()};
        // Each output is the other channel's input, so writing one channel before reading both
        // would destroy an input.
        float* crossed[] = {right.data(), left.data()};
        EXPECT_EQ(countAllocations([&] { host->process(inputs, crossed, 200); }), 0u);
        EXPECT_NEAR(right.back(), gain, 1e-3f);
        EXPECT_NEAR(left.back(), gain / 2, 1e-3f);

        // With no inputs at all, the remaining output must be silent by the end of the block. The
        // call after it has no outputs to check and only has to return.
        float* halfMissing[] = {nullptr, left.data()};
        host->process(nullptr, halfMissing, 200);
        EXPECT_EQ(left.back(), 0);
        host->process(halfMissing, nullptr, 200);
    }

    start();
    Signal left = noise(64), right = noise(64, 1, 2);
    float* inPlace[] = {left.data(), right.data()};
    host->process(inPlace, inPlace, 64);
    // Compared with a freshly made signal, since the call has written over the old one. Without
    // oversampling and at unit gain the samples must pass unchanged.
    EXPECT_EQ(left, noise(64));
    EXPECT_EQ(right, noise(64, 1, 2));

    // Only the second channel is its own output.
    Signal out(64);
    float* halfInPlace[] = {out.data(), right.data()};
    host->process(inPlace, halfInPlace, 64);
    EXPECT_EQ(out, noise(64));
    EXPECT_EQ(right, noise(64, 1, 2));

    // Each input is the other's output.
    float* crossedInPlace[] = {right.data(), left.data()};
    host->process(inPlace, crossedInPlace, 64);
    EXPECT_EQ(left, noise(64, 1, 2));
    EXPECT_EQ(right, noise(64));
}

/// A host may hand over samples that are not finite, or finite but far too loud to be sound. The engine hears silence
/// in their place, and the next block is interpolated from silence, while the host's own buffers are left as they were
/// unless they are the outputs as well. A channel that the host leaves out does not keep the other from being looked
/// at.
TEST_F(ShellAudio, GivesTheEngineSilenceInPlaceOfASampleThatIsNotUsable) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Finite as it stands, but an input gain of 4 would take it to infinity.
    constexpr float kLargest = std::numeric_limits<float>::max();
    for (const auto& [stages, gain, inPlace, leftMissing] : {std::tuple{0, 1.0f, false, false},
                                                             {0, 4.0f, false, false},
                                                             {1, 1.0f, false, false},
                                                             {1, 4.0f, false, false},
                                                             {0, 1.0f, true, false},
                                                             {0, 4.0f, true, false},
                                                             {0, 1.0f, false, true},
                                                             {0, 1.0f, true, true}}) {
        SCOPED_TRACE(testing::Message() << stages << " stages, input gain " << gain << ", in place " << inPlace
                                        << ", left missing " << leftMissing);
        start();
        shell->setOversampling(stages);
        shell->setGains(gain, 1.0f);
        // Room for four frames at twice the rate, so that the hook's assign does not allocate
        // inside the counted call.
        StereoSignal heard{Signal(8), Signal(8)};
        probe->afterBlock = [&](float** inputs, float**, int frames) {
            heard.left.assign(inputs[0], inputs[0] + frames);
            heard.right.assign(inputs[1], inputs[1] + frames);
        };

        Signal left = {0.5f, kNan, 0.25f, kInfinity}, right = {-kInfinity, 0.5f, kLargest, kNan};
        Signal outLeft(4), outRight(4);
        float* inputs[] = {leftMissing ? nullptr : left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        EXPECT_EQ(countAllocations([&] { host->process(inputs, inPlace ? inputs : outputs, 4); }), 0u);
        EXPECT_TRUE(allFinite(heard.left) && allFinite(heard.right));
        if (leftMissing) {
            EXPECT_THAT(heard.left, Each(0.0f));
        } else if (stages == 0) {
            EXPECT_THAT(heard.left, ElementsAre(0.5f * gain, 0, 0.25f * gain, 0));
        }
        if (stages == 0) {
            EXPECT_THAT(heard.right, ElementsAre(0, 0.5f * gain, 0, 0));
        }
        if (!inPlace) {
            // NaN never equals itself, so it needs isnan where the infinities can be compared.
            EXPECT_TRUE(std::isnan(left[1]) && left[3] == kInfinity && right[0] == -kInfinity);
        }

        // The block before ended in an infinity, or had no left channel, so the midpoint lies
        // between silence and the gain.
        render({1});
        const Signal interpolated = stages ? Signal{0.5f * gain, gain} : Signal{gain};
        EXPECT_EQ(heard.left, interpolated);
    }
}

TEST_F(ShellAudio, CutsALongBlockIntoSlicesWithTheirOwnMidiAndBeat) {
    // Set before start(), which hands the settings to the host it builds.
    settings.playing = true;
    start();
    std::vector<double> beats;
    probe->afterBlock = [&](float**, float**, int) { beats.push_back(*shell->getTransport().beatPosition); };
    host->transport().ppqPos = 8;
    host->sendMidi({0x90, 60, 1}, 70);
    shell->getLocalEvents().controllerFromUi.fire(1, 2, 0, false);

    const Signal input = noise(150);
    Signal in = input, left(150), right(150);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {left.data(), right.data()};
    host->process(inputs, outputs, 150);

    EXPECT_EQ(left, input);
    // The 150 frames are cut into 64, 64 and 22, so the note at frame 70 falls on frame 6 of the
    // second slice.
    EXPECT_THAT(probe->takeNotes(), ElementsAre("playing 1", "midi 176 1 2 at 0", "midi 144 60 1 at 6"));
    // At 120 beats a minute and 48000 Hz a beat lasts 24000 frames, so each full slice moves the
    // position on by 64 / 24000.
    EXPECT_THAT(beats, ElementsAre(8, DoubleNear(8 + 64 / 24000.0, 1e-9), DoubleNear(8 + 128 / 24000.0, 1e-9)));
}

TEST_F(ShellAudio, IsSilentAtLowRatesWithoutANameAndWhenTheEngineThrows) {
    start();
    host->setSampleRate(44099);
    host->sendMidi({0x90, 60, 100});
    EXPECT_THAT(render(constant(64, 1)), Each(0));
    host->setSampleRate(44100);
    EXPECT_THAT(render(constant(64, 1)), Each(1));
    // The note sent at the low rate is missing: it is neither played then nor kept for later.
    EXPECT_THAT(probe->takeNotes(), ElementsAre("rate 44099", "rate 44100"));

    // The exception flags are left out because ordinary arithmetic sets them and they stay set.
    // The other bits must be back in place even after the engine has thrown.
    const unsigned controlBits = _mm_getcsr() & ~_MM_EXCEPT_MASK;
    probe->afterBlock = [](float**, float**, int) {
        EXPECT_EQ(_MM_GET_FLUSH_ZERO_MODE(), _MM_FLUSH_ZERO_ON);
        throw std::runtime_error("broken");
    };
    host->sendMidi({0x90, 60, 100});
    EXPECT_THAT(render(constant(64, 1)), Each(0));
    EXPECT_EQ(_mm_getcsr() & ~_MM_EXCEPT_MASK, controlBits);
    probe->afterBlock = {};
    // One note for both blocks together, so the broken block's event is not delivered a second
    // time.
    EXPECT_EQ(notesOfBlock().size(), 1u);

    start(R"({"name": ""})");
    EXPECT_THAT(render(constant(64, 1)), Each(0));
}

TEST_F(ShellAudio, FollowsTempoAndTransport) {
    // The range is that of the tempo in single precision, one below what the first block will find.
    for (const auto& [hostTempo, stored] :
         {std::pair{1000.0, 119.0f}, {999.99999999, 119.0f}, {19.999999999, 19.0f}, {std::nan(""), 119.0f}}) {
        // In single precision 999.99999999 becomes 1000, which is out of range, while 19.999999999
        // becomes 20, which is in range and is stored as 19.
        settings.tempo = hostTempo;
        start();
        EXPECT_EQ(shell->getTempo(), stored) << hostTempo;
    }

    settings.tempo = 90;
    start();
    std::vector<float> announced;
    const auto listener = shell->getLocalEvents().tempoChanged.subscribe([&](float bpm) { announced.push_back(bpm); });
    // The stored tempo starts at 89, so the first 90 is news and the second is not. Zero,
    // negative, NaN and 1e300, which is too large for a float, are passed over.
    for (const double tempo : {90.0, 90.0, 0.0, -5.0, 1e300, std::nan(""), 140.0}) {
        host->transport().tempo = tempo;
        onOtherThread([&] { render(Signal(64)); });
    }
    // The blocks ran on another thread, and listeners hear of the changes only once the GUI time
    // moves on.
    EXPECT_THAT(announced, IsEmpty());
    time.run(1);
    EXPECT_THAT(announced, ElementsAre(90, 140));

    host->transport().flags |= kVstTransportChanged;
    EXPECT_THAT(notesOfBlock(), ElementsAre("playing 0"));
    EXPECT_THAT(notesOfBlock(), IsEmpty());
}

TEST_F(ShellAudio, MergesTheHostsListsAndTheEditorsMidi) {
    start();
    VstMidiEvent late{.deltaFrames = 20, .midiData = {0x80, 1, 2}};
    VstMidiSysexEvent sysex;
    VstEventList<2> earlierList;
    earlierList.add(sysex);
    earlierList.add(late);
    host->dispatch(effProcessEvents, 0, 0, earlierList.get());
    // Wipes the caller's event after handing it over, so the shell must have kept its own copy.
    late = {};
    host->sendMidi({0x90, 1, 2}, 5);

    Fendrel::LocalEvents& hub = shell->getLocalEvents();
    hub.pitchBendFromUi.fire(1.0f, 255, true);
    hub.pitchBendFromUi.fire(0.5f, 0x72, true);
    hub.noteFromUi.fire(60, 100, 3, false);
    // Sorted by frame, not by arrival, with the sysex event left out. Channel 0x72 keeps its low
    // four bits, 224 + 2 = 226, whereas 255 ends up as channel 0.
    EXPECT_THAT(notesOfBlock(), ElementsAre("midi 224 127 127 at 0", "midi 226 0 64 at 0", "midi 147 60 100 at 0",
                                            "midi 144 1 2 at 5", "midi 128 1 2 at 20"));
    // Matches the two pitch bends, which were fired with true as their last argument; the note was
    // fired with false.
    EXPECT_EQ(host->takeMidiOutput().size(), 2u);
    EXPECT_THAT(notesOfBlock(), IsEmpty());
    EXPECT_THAT(host->takeMidiOutput(), IsEmpty());

    start(R"({"hasMidiOut": false})");
    shell->getLocalEvents().noteFromUi.fire(60, 100, 0, true);
    EXPECT_THAT(notesOfBlock(), IsEmpty());
}

} // namespace
