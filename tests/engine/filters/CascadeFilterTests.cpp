// The two oversampled filters of two state-variable stages.
#include "tests/engine/filters/FilterRig.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

namespace {

using namespace Testing;
using Complex = std::complex<double>;

// The default offset puts both filters an octave above the note of "Cutoff", so the middle
// position plays 2 * 320.377, about 641 Hz.
constexpr double kMiddleHz = 2.0 * kMiddleNoteHz;
// Tests tell "@OTAF" apart by comparing an id's pointer with the first entry, so the order counts
// and the ids they compare must come from this array.
constexpr const char* kCascades[] = {"@OTAF", "@SH101F"};

// `oversample` is an exponent: 0, 1 and 2 mean one, two and four steps a frame. modelDb shifts by
// it, so a negative value must not get there.
struct Form {
    int oversample = 1;
    bool approximate = true;

    // `more` goes in as it is before the closing brace, so it has to begin with a comma.
    std::string settings(const std::string& more = "") const {
        return R"({"oversample": )" + std::to_string(oversample) + R"(, "cutoffApproximation": )" +
               (approximate ? "true" : "false") + more + "}";
    }
};

constexpr Form kForms[] = {{0, true}, {0, false}, {1, true}, {1, false}, {2, true}, {2, false}};

/// The small-signal gain in dB of both filters, from the transfer function of their block diagram.
double modelDb(Form form, double cutoffHz, double resonance, int mode, bool fourPole, double hz) {
    const int steps = 1 << form.oversample;
    // Damping falls from 2 without resonance, where both poles of a stage meet at s = -1, to 0 at
    // full resonance, where a stage alone would ring without decay.
    const double rate = kFilterRate * steps, damping = 2.0 - 2.0 * resonance, pi = std::numbers::pi;
    Complex sum;
    // Holding the input and keeping every last step folds the images of a frequency back onto it.
    for (int image = 0; image < steps; ++image) {
        // With two steps the rate is 88200 Hz, and an input at 2000 Hz has its images at 2000 and
        // 46100 Hz.
        const Complex delay = std::polar(1.0, -2.0 * pi * (hz + image * kFilterRate) / rate);
        // This is the bilinear transform, scaled by the tangent so that s is exactly j when `hz`
        // equals the cutoff, whatever the rate.
        const Complex s = (1.0 - delay) / (1.0 + delay) / std::tan(pi * cutoffHz / rate);
        // `loop` is the second stage's band output on its way back to the first stage, one step
        // late.
        const Complex low = 1.0 / (s * s + damping * s + 1.0), band = s * low, loop = band * delay;
        const Complex tap = mode == 0 ? low : mode == 1 ? s * band : band;
        // The high-pass tap tends to 1 for large s, as it passes its input straight through. The
        // feedback lacks that direct part, so the loop takes it off.
        const Complex feedbackTap = mode == 1 ? tap - 1.0 : tap;
        // The loop runs through both stages in either shape. Two poles are heard after the first
        // stage, four after the second.
        const Complex output = tap / (1.0 - feedbackTap * loop) * (fourPole ? tap : 1.0);
        // Holding the input weights an image by the sum of the powers of `delay`, and reading the
        // last step advances it by steps - 1. Together they make this sum, which is 1 for a single
        // step.
        for (int step = 0; step < steps; ++step)
            sum += output * std::pow(delay, -step);
    }
    return decibels(std::abs(sum) / steps);
}

// Here the filter computes its response for the curve itself and no voice runs, so the result can
// differ from responseOf.
Signal drawnResponse(const ModuleRig& rig) {
    Signal response(2048);
    rig.as<Mvn::MvnFilter>().computeImpulseResponse(response);
    return response;
}

TEST(OtaFilter, PlaysItsImpulseResponses) {
    constexpr float kMixRounding = 3e-8f; // "Dry/Wet" takes the impulse away and adds it again.
    const auto expectStart = [](const ModuleSetup& setup, const Signal& expected) {
        auto rig = makeFilter("@OTAF", setup);
        const Signal played = responseOf(rig, 1.0f, expected.size());
        // For the first low-pass sample, 2.2719e-6, the relative part allows just 2.3e-9, so the
        // rounding term decides. For the high-pass it is the other way round.
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(played[i], expected[i], std::abs(expected[i]) * 1e-3f + kMixRounding) << i;
    };
    expectStart({}, {2.2719e-6f, 2.9193e-5f, 1.27883e-4f, 3.41852e-4f});
    expectStart({.parameters = {{"Mode", 0.5f}, {"12dB", 1.0f}}}, {0.931102f, -0.0963563f, -0.101565f});

    // A fresh rig is needed, because gainDbAt expects a filter at rest.
    auto rig = makeFilter("@OTAF");
    EXPECT_NEAR(gainDbAt(rig, kMiddleHz), -6.04, 0.1);
}

TEST(OtaFilter, FollowsItsTransferFunctionInEveryKernel) {
    // Note 105 is 3520 Hz, and the default offset doubles it.
    constexpr double kCutoffHz = 7040.0;
    for (const Form form : kForms) {
        for (const int mode : {0, 1, 2}) {
            for (const bool twelveDb : {false, true}) {
                SCOPED_TRACE(testing::Message() << form.settings() << ", mode " << mode << ", 12 dB " << twelveDb);
                // "12dB" at 0.5 must still give the 24 dB slope, so this also checks where the
                // switch lies.
                auto rig = makeFilter("@OTAF", {.settings = form.settings(),
                                                .parameters = {{"Cutoff", 105.0f / 127.0f},
                                                               {"Rez", 0.2f},
                                                               {"12dB", twelveDb ? 1.0f : 0.5f},
                                                               {"Mode", 0.5f * static_cast<float>(mode)}}});
                // The low impulse keeps the stages out of saturation, which the linear model
                // doesn't cover.
                const Signal played = responseOf(rig, 0.1f, 512);
                for (const double hz : {2000.0, 7000.0, 15000.0}) {
                    // The 24 dB slope takes 0.7 of "Rez", so 0.2 becomes 0.14, while the 12 dB
                    // slope takes it whole. The approximated cutoff needs the wider tolerance.
                    EXPECT_NEAR(decibels(responseAt(played, hz, kFilterRate)),
                                modelDb(form, kCutoffHz, twelveDb ? 0.2 : 0.14, mode, !twelveDb, hz),
                                form.approximate ? 0.1 : 0.002);
                }
            }
        }
    }
}

TEST(OtaFilter, FollowsItsTransferFunctionUpToWhereItsLoopRunsAway) {
    // At one step a frame each cutoff lies just below where its shape runs away at full resonance and loud input.
    struct Shape {
        int mode;
        bool twelveDb;
        double cutoffHz;
    };
    constexpr Shape kShapes[] = {{1, false, 16000.0}, {1, false, 18000.0}, {1, false, 19500.0},
                                 {1, false, 19600.0}, {1, true, 15700.0},  {1, true, 15800.0},
                                 {0, false, 20300.0}, {0, true, 20600.0},  {2, false, 21000.0}};
    constexpr Form kForm{0, false};
    for (const auto [mode, twelveDb, cutoffHz] : kShapes) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << ", 12 dB " << twelveDb << ", " << cutoffHz << " Hz");
        // A throwaway filter converts the frequency. That fits the rig below because its settings
        // leave the cutoff offset at the default.
        const float cutoff = makeFilter("@OTAF")->normalizeValue(Mvn::MvnFilter::kCutoff, static_cast<float>(cutoffHz));
        auto rig = makeFilter("@OTAF", {.settings = kForm.settings(),
                                        .parameters = {{"Cutoff", cutoff},
                                                       {"Rez", 0.2f},
                                                       {"12dB", twelveDb ? 1.0f : 0.0f},
                                                       {"Mode", 0.5f * static_cast<float>(mode)}}});
        const Signal played = responseOf(rig, 0.1f, 512);
        for (const double hz : {8000.0, 14000.0, 20000.0}) {
            EXPECT_NEAR(decibels(responseAt(played, hz, kFilterRate)),
                        modelDb(kForm, cutoffHz, twelveDb ? 0.2 : 0.14, mode, !twelveDb, hz), 0.01)
                << hz << " Hz";
        }
    }
}

TEST(OtaFilter, HoldsItsHighPassWhereLoudInputWouldRunAway) {
    const Signal loud = noise(20000, 3.0f);
    for (const Form form : {Form{0, true}, Form{0, false}}) {
        // Both cutoffs lie above those that the previous test found unlimited for their slope:
        // 15800 Hz at 12 dB and 19600 Hz at 24 dB.
        for (const auto& [twelveDb, cutoffHz] : {std::pair{true, 16500.0f}, std::pair{false, 20500.0f}}) {
            const float cutoff = makeFilter("@OTAF")->normalizeValue(Mvn::MvnFilter::kCutoff, cutoffHz);
            auto rig = makeFilter(
                "@OTAF",
                {.settings = form.settings(),
                 .parameters = {{"Cutoff", cutoff}, {"Rez", 1.0f}, {"12dB", twelveDb ? 1.0f : 0.0f}, {"Mode", 0.5f}}});
            const Signal out = rig.process(loud).left;
            EXPECT_TRUE(allFinite(out) && peak(out) < 100.0f) << form.settings() << ", " << cutoffHz << " Hz";
        }
    }
}

TEST(OtaFilter, WithMonoInputPlaysTheLeftChannelOnBoth) {
    const Signal left = noise(300, 4.0f);
    const auto play = [&](const char* settings, SignalView right) {
        auto rig = makeFilter("@OTAF", {.settings = settings, .parameters = {{"Dry/Wet", 0.5f}}});
        // Setting the cutoff after the start makes the filter glide, so the comparison covers
        // moving coefficients as well.
        rig.set("Cutoff", 0.9f);
        return rig.process(left, right);
    };
    // The right input differs from the left, so any trace of it in the mono output would break the
    // equality below.
    const StereoSignal mono = play(R"({"monoInput": true})", noise(300, 1.0f, 2));
    const StereoSignal stereo = play("{}", Signal(300));
    EXPECT_EQ(mono.left, stereo.left);
    EXPECT_EQ(mono.right, stereo.left);
    EXPECT_EQ(peak(stereo.right), 0.0f);
}

TEST(OtaFilter, ChangesSlopeAndModeWithoutAGlide) {
    // The cutoff lies below the limit of the 24 dB high-pass and of the low-pass, and above that of the 12 dB
    // high-pass.
    const auto make = [](float twelveDb, float mode) {
        // 0.96 is note 121.92, which the offset takes to about 18.7 kHz.
        return makeFilter("@OTAF", {.settings = R"({"oversample": 0})",
                                    .parameters = {{"Cutoff", 0.96f}, {"12dB", twelveDb}, {"Mode", mode}}});
    };
    // responseOf needs an lvalue, and the named parameter makes one of a temporary rig.
    const auto played = [](ModuleRig&& rig) { return responseOf(rig, 1.0f, 64); };
    auto slope = make(0.0f, 0.5f), mode = make(1.0f, 0.0f);
    slope.set("12dB", 1.0f);
    mode.set("Mode", 0.5f);
    // The equality is exact, so a glide, or a cutoff limit left over from the old shape, would
    // fail it from the first frames.
    EXPECT_EQ(responseOf(slope, 1.0f, 64), played(make(1.0f, 0.5f)));
    EXPECT_EQ(responseOf(mode, 1.0f, 64), played(make(1.0f, 0.5f)));
    // Values past the end of "Mode" count as its last choice.
    EXPECT_EQ(played(make(0.0f, 7.0f)), played(make(0.0f, 1.0f)));
}

TEST(OtaFilter, KeepsTheCoefficientsOfItsLastGlideThroughAModeChange) {
    const Signal input = noise(8000, 0.5f);
    auto kept = makeFilter("@OTAF"), switched = makeFilter("@OTAF");
    for (ModuleRig* rig : {&kept, &switched}) {
        rig->set("Cutoff", 0.7f);
        // 8000 frames leave about e^-23 of the glide, so both rigs have settled before the mode
        // changes.
        rig->process(input);
    }
    // No frame is played between the two changes, so the rigs can differ only by what the changes
    // themselves do to the coefficients.
    switched.set("Mode", 0.5f);
    switched.set("Mode", 0.0f);
    EXPECT_EQ(switched.process(input).left, kept.process(input).left);
}

TEST(OtaFilter, SaturatesItsBandStates) {
    auto rig = makeFilter("@OTAF", {.parameters = {{"12dB", 1.0f}, {"Mode", 1.0f}}});
    // Even without resonance a linear filter would have a gain of 0.5 / (1 - 0.25) at its cutoff
    // and turn 3 into 2, so a peak under 1.2 shows the saturation.
    const float level = peak(rig.process(sine(4000, kMiddleHz, kFilterRate, 3.0f)).left);
    EXPECT_GT(level, 1.0f);
    EXPECT_LT(level, 1.2f);
}

TEST(Sh101Filter, FollowsItsTransferFunctionInEveryForm) {
    for (const Form form : kForms) {
        // "12dB" at 1 means four poles here, the reverse of "@OTAF", where it means two.
        for (const bool fourPole : {false, true}) {
            SCOPED_TRACE(testing::Message() << form.settings() << ", four poles " << fourPole);
            const auto play = [&](float height) {
                auto rig = makeFilter(
                    "@SH101F",
                    {.settings = form.settings(),
                     .parameters = {{"Cutoff", 105.0f / 127.0f}, {"Rez", 0.3f}, {"12dB", fourPole ? 1.0f : 0.0f}}});
                return rig.process(impulse(512, height)).left;
            };
            // The filter adds the same noise on each fresh run, so a run with an impulse of height
            // 0 can be subtracted to leave the response alone.
            Signal played = play(0.05f);
            const Signal noiseAlone = play(0.0f);
            for (std::size_t i = 0; i < played.size(); ++i)
                played[i] = (played[i] - noiseAlone[i]) / 0.05f;
            for (const double hz : {2000.0, 7000.0, 15000.0}) {
                EXPECT_NEAR(decibels(responseAt(played, hz, kFilterRate)),
                            modelDb(form, 7040.0, 0.3 * 0.828, 0, fourPole, hz), form.approximate ? 0.1 : 0.002);
            }
        }
    }
}

TEST(Sh101Filter, AddsNoiseWithResonanceAndRingsUpToItsClipper) {
    const auto onSilence = [](float rez) {
        return makeFilter("@SH101F", {.parameters = {{"Rez", rez}}}).processSilence(20000);
    };
    // Exactly 0, since the noise must vanish with the resonance and not just become small.
    EXPECT_EQ(peak(onSilence(0.0f).left), 0.0f);

    const StereoSignal hiss = onSilence(0.2f);
    EXPECT_EQ(hiss.left, hiss.right);
    EXPECT_GT(peak(hiss.left), 1e-6f);
    EXPECT_LT(peak(hiss.left), 0.0002f / 5.3f);

    const Signal ringing = onSilence(1.0f).left;
    // The last tenth of the run shows that the ringing lasts and isn't a decaying start.
    EXPECT_GT(peak(lastFrames(ringing, 2000)), 0.1f);
    // 4 / pi is the fundamental of a square wave of height 1, the shape that hard clipping tends
    // to. The bound comes to about 0.60.
    EXPECT_LT(peak(ringing), 0.8625f * 4.0f / std::numbers::pi_v<float> / 0.344f / 5.3f);
}

TEST(Sh101Filter, KeepsEveryCutoffUpToHalfTheRateOfItsSteps) {
    // The coefficients hold up to half the rate of the steps, so only cutoffs past it are limited.
    const Signal input = noise(4000, 0.5f);
    for (const Form form : {Form{0, true}, Form{0, false}}) {
        // Without resonance no noise is added, so each cutoff sounds the same on every run.
        auto rig = makeFilter(
            "@SH101F", {.settings = form.settings(R"(, "cutoffSmoothingTimeMs": 0)"), .parameters = {{"Rez", 0.0f}}});
        const auto play = [&](double shareOfRate) {
            rig.set("Cutoff",
                    rig->normalizeValue(Mvn::MvnFilter::kCutoff, static_cast<float>(shareOfRate * kFilterRate)));
            // Otherwise the states left by the previous cutoff would make the runs differ.
            rig->resetAllVoiceDsp();
            return rig.process(input).left;
        };
        // These are 22045.6 and 22047.8 Hz, both just below the limit of 22050 Hz, so they must
        // still sound different.
        EXPECT_NE(play(0.4999), play(0.49995)) << form.settings();
        const Signal past = play(0.5001);
        EXPECT_TRUE(allFinite(past) && peak(past) < 2.0f) << form.settings();
        // 0.56 is 24696 Hz, still within the range of "Cutoff", so it is the filter's limit that
        // makes the two equal.
        EXPECT_EQ(past, play(0.56)) << form.settings();
    }

    // The curve takes two steps a frame.
    const auto drawn = [](double shareOfRate) {
        // The default range ends at 25.09 kHz, short of the 44100 Hz where this limit lies, so the
        // offset has to raise it.
        auto rig = makeFilter("@SH101F", {.settings = R"({"cutoffOffset": 30})"});
        rig.set("Cutoff", rig->normalizeValue(Mvn::MvnFilter::kCutoff, static_cast<float>(shareOfRate * kFilterRate)));
        return drawnResponse(rig);
    };
    EXPECT_NE(drawn(0.9998), drawn(0.9999));
    EXPECT_TRUE(allFinite(drawn(1.0002)));
    EXPECT_EQ(drawn(1.0002), drawn(1.2));
}

TEST(Sh101Filter, FadesFromTwoPolesToFour) {
    const Signal input = noise(200, 0.5f);
    const auto play = [&](const char* settings, float from, float to) {
        auto rig = makeFilter("@SH101F", {.settings = settings, .parameters = {{"12dB", from}}});
        // With `from` equal to `to` nothing fades, which gives the two plain shapes to compare
        // with.
        rig.set("12dB", to);
        return rig.process(input).left;
    };
    const Signal twoPole = play("{}", 0.0f, 0.0f), fourPole = play("{}", 1.0f, 1.0f), fading = play("{}", 0.0f, 1.0f);
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The fade moves before the first frame is heard, hence i + 1. After 200 frames about 0.24
        // of the two-pole sound is left, so the whole loop tests the fade in motion.
        const double left = std::exp(-2.0 * std::numbers::pi * static_cast<double>(i + 1) / 882.0);
        ASSERT_NEAR(fading[i], fourPole[i] + (twoPole[i] - fourPole[i]) * left, 1e-5) << i;
    }
    EXPECT_EQ(play(R"({"xfadeSmoothingTimeMs": 0})", 0.0f, 1.0f), fourPole);
}

TEST(CascadeFilters, GlideOnceAFrameWhateverTheOversampling) {
    // A filter at rest answers an impulse from the cutoff that it has reached by then.
    constexpr std::size_t kFrames = 300;
    // The cutoff glides from 440 towards 880 Hz and has reached about 693 Hz after 300 frames.
    // Gliding once a step would take it further.
    const double reachedHz = 880.0 - 440.0 * std::exp(-2.0 * std::numbers::pi * kFrames / 2205.0);
    for (const char* id : kCascades) {
        for (const Form form : kForms) {
            const auto make = [&](float cutoff) {
                return makeFilter(id, {.settings = form.settings(), .parameters = {{"Cutoff", cutoff}, {"Rez", 0.0f}}});
            };
            auto gliding = make(57.0f / 127.0f);
            auto steady = make(gliding->normalizeValue(Mvn::MvnFilter::kCutoff, static_cast<float>(reachedHz)));
            gliding.set("Cutoff", 69.0f / 127.0f);
            // The impulse comes in the last frame, so the one sample read is the start of the
            // response. "Rez" at 0 keeps "@SH101F" free of noise until then.
            const float first = gliding.process(impulse(kFrames, 1.0f, kFrames - 1)).left.back();
            EXPECT_NEAR(first / responseOf(steady, 1.0f, 1)[0], 1.0f, 0.005f) << id << form.settings();

            gliding.processSilence(8000);
            // Left at its default, "12dB" gives four poles in "@OTAF" and two in "@SH101F".
            EXPECT_NEAR(gainDbAt(gliding, 880.0), modelDb(form, 880.0, 0.0, 0, id == kCascades[0], 880.0), 0.05);
        }
    }
}

TEST(CascadeFilters, StayBoundedPastHalfTheSampleRate) {
    const Signal input = noise(6000, 0.5f);
    for (const char* id : kCascades) {
        for (const Form form : kForms) {
            // The offset takes the cutoff past the limit of every oversampling factor.
            auto rig = makeFilter(id, {.settings = form.settings(R"(, "cutoffOffset": 40)")});
            // The six shapes pair three modes with two slopes: shape 5 is mode 2 with "12dB" at 1.
            // "@SH101F" has no "Mode" and plays its two slopes three times.
            for (int shape = 0; shape < 6; ++shape) {
                const int mode = shape / 2;
                rig.set("12dB", static_cast<float>(shape % 2));
                if (id == kCascades[0])
                    rig.set("Mode", 0.5f * static_cast<float>(mode));
                for (const float cutoff : {0.75f, 1.0f}) {
                    for (const float rez : {0.0f, 0.95f, 1.0f}) {
                        rig.set("Cutoff", cutoff);
                        rig.set("Rez", rez);
                        // The rig isn't reset, so each combination starts from the states that the
                        // one before left behind.
                        const Signal out = rig.process(input).left;
                        ASSERT_TRUE(allFinite(out) && peak(out) < 1e3f && allFinite(drawnResponse(rig)))
                            << id << form.settings() << ", shape " << shape << ", " << cutoff << ", " << rez;
                    }
                }
            }
            EXPECT_EQ(rig.allocations(), 0u);
        }
    }
}

TEST(CascadeFilters, DrawOneFormWithTheResonanceThatTheyPlay) {
    const auto drawnDb = [](const char* id, float rez, double hz) {
        // The settings ask for one step a frame, yet the models below use four steps for "@OTAF"
        // and two for "@SH101F": the curve ignores the setting.
        const ModuleSetup setup{.settings = Form{0, false}.settings(), .parameters = {{"Rez", rez}}};
        return decibels(responseAt(drawnResponse(makeFilter(id, setup)), hz, kFilterRate));
    };
    for (const double hz : {500.0, 3000.0})
        EXPECT_NEAR(drawnDb("@OTAF", 0.3f, hz), modelDb({2}, kMiddleHz, 0.3, 0, true, hz), 0.05);
    // As its voices, it scales the resonance by 0.828.
    for (const float rez : {0.3f, 0.6f})
        for (const double hz : {500.0, kMiddleHz, 15000.0})
            EXPECT_NEAR(drawnDb("@SH101F", rez, hz), modelDb({1}, kMiddleHz, rez * 0.828, 0, false, hz), 0.05)
                << rez << " at " << hz << " Hz";
}

TEST(CascadeFilters, TakeTheirScaleAndVoicesFromTheSettings) {
    for (const char* id : kCascades) {
        auto rig = makeFilter(id);
        EXPECT_EQ(rig.text("Cutoff", 1.0f), "25.09 kHz");
        // Without the offset the scale falls by an octave, and 440 Hz sits at its own note, 69.
        rig.applySettings(R"({"cutoffOffset": 0})");
        EXPECT_EQ(rig.text("Cutoff", 0.5f), "320 Hz");
        EXPECT_NEAR(rig->normalizeValue(Mvn::MvnFilter::kCutoff, 440.0f), 69.0f / 127.0f, 1e-5f);

        const Signal input = noise(100);
        // Outside 0 to 2 no voice filters, and the input must come through bit for bit.
        for (const int oversample : {-1, 3})
            EXPECT_EQ(makeFilter(id, {.settings = Form{oversample}.settings()}).process(input).left, input) << id;
    }
}

} // namespace
