/*
 * Checks the filters' impulse responses, levels and stability against tabled figures and reference
 * circuits computed in place. A test builds a rig with makeFilter, sets its parameters, and then
 * reads the filter either as audio, through responseOf or process, or as the curve that
 * computeImpulseResponse draws. The first test ties those two together, so that the later ones can
 * use whichever is handier. Where a test recomputes a circuit it compares with exact equality,
 * which makes the type, order and grouping of its float operations part of what is tested.
 */
#include "engine/base/music/TuningScale.h"
#include "tests/engine/filters/FilterRig.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;
using namespace std::string_view_literals;

// Spreads the choices evenly over 0 to 1, both ends included: the fourth of eight outputs is 3 /
// 7, about 0.4286. It needs at least two outputs, as one would divide by zero.
float outputValue(int index, int numOutputs) {
    return static_cast<float>(index) / static_cast<float>(numOutputs - 1);
}

// The samples were worked out from the circuits' equations, in double precision.
TEST(QuarlFilters, PlayTheImpulseResponseOfEachOutput) {
    const struct {
        const char* id;
        float output;
        // What the "Output" parameter must display for this value, which proves that the value
        // picks the intended output.
        const char* text;
        /// "Bass Comp" or "SEM".
        float extra;
        float frame0, frame3, frame20;
    } cases[] = {
        {"@QRLFDiode", 0.0f, "LPF1", 0.5f, 0.9209f, 0.81875f, -0.058607f},
        {"@QRLFDiode", outputValue(1, 8), "LPF2", 0.5f, 0.080233f, 0.46009f, -0.17317f},
        {"@QRLFDiode", outputValue(2, 8), "LPF3", 0.5f, 0.0069899f, 0.13463f, -0.11101f},
        {"@QRLFDiode", outputValue(3, 8), "LPF4", 0.5f, 0.0006044f, 0.027427f, -0.041315f},
        {"@QRLFDiode", outputValue(4, 8), "ANM_LPF1", 0.5f, 1.6825f, 0.50439f, 0.31938f},
        {"@QRLFDiode", 1.0f, "ANM_LPF4", 0.5f, 0.024951f, 0.11617f, -0.031609f},
        {"@QRLFMoog", 0.0f, "LPF1", 0.5f, 0.34526f, 0.19303f, 0.087174f},
        {"@QRLFMoog", outputValue(1, 8), "LPF2", 0.5f, 0.059707f, 0.28303f, 0.093304f},
        {"@QRLFMoog", outputValue(2, 8), "LPF3", 0.5f, 0.010326f, 0.17548f, 0.049317f},
        {"@QRLFMoog", outputValue(3, 8), "LPF4", 0.5f, 0.0017857f, 0.074727f, -0.007328f},
        {"@QRLFMoog", outputValue(4, 8), "ANM_LPF1", 0.5f, 0.6308f, 0.074808f, -0.0008424f},
        {"@QRLFMoog", 1.0f, "ANM_LPF4", 0.5f, 0.019898f, 0.13534f, 0.021257f},
        {"@QRLFKorg35", 0.0f, "LPF2", 0.0f, 0.06776f, 0.26835f, 0.029944f},
        {"@QRLFKorg35", 0.5f, "HPF2", 0.0f, 1.0256f, -0.25462f, -0.034804f},
        {"@QRLFKorg35", 1.0f, "ANM_LPF2", 0.0f, 0.1238f, 0.26446f, 0.027583f},
        {"@QRLFSVF", 0.0f, "LPF2", 0.5f, 0.041011f, 0.34307f, 0.21959f},
        {"@QRLFSVF", 0.25f, "HPF2", 0.0f, 0.94369f, -0.35771f, -0.21364f},
        {"@QRLFSVF", 0.5f, "BPF2", 0.0f, 0.19618f, 0.10832f, -0.09852f},
        {"@QRLFSVF", 0.75f, "BSF2", 0.0f, 0.9847f, -0.014637f, 0.0059539f},
        {"@QRLFSVF", 1.0f, "ANM_LPF2", 0.0f, 0.041011f, 0.35817f, 0.21514f},
        {"@QRLFSVF", 0.0f, "LPF2", 1.0f, 0.04071f, 0.32416f, 0.18295f},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.id << ' ' << each.text);
        auto rig = makeFilter(each.id);
        rig.processSilence(10); // What follows reaches a running voice.
        // The third parameter is addressed by its index, 7, because its name is not the same in
        // every filter.
        for (const auto& [id, value] :
             {ParameterValue{"Cutoff", 0.8f}, {"Rez", 0.5f}, {7, each.extra}, {"Output", each.output}})
            rig.set(id, value);

        // 21 frames are just enough for frame 20 to exist.
        const Signal out = responseOf(rig, 1.0f, 21);
        const Signal expected{each.frame0, each.frame3, each.frame20};
        EXPECT_LT(largestDifference(Signal{out[0], out[3], out[20]}, expected), 1e-4f);
        EXPECT_EQ(rig.text("Output", each.output), each.text);

        Signal drawn(out.size());
        // The voice has rung for 21 frames by now, so a curve that started from the voice's state
        // instead of from rest would not match.
        rig.as<Mvn::MvnFilter>().computeImpulseResponse(drawn);
        EXPECT_LT(largestDifference(drawn, out), 1e-6f);
    }
}

// A one-pole's impulse response starts with its gain g / (1 + g), which shows how g = tan(pi fc / fs) was rounded: the
// ladders take the angle in double precision, the one-pole in single precision throughout.
TEST(QuarlFilters, WarpTheirCutoffInThePrecisionOfTheirCircuit) {
    // Half a sample period, so that 2 pi fc times it gives pi fc / fs. At a rate of 44100, a
    // cutoff of 441 Hz gives an angle of about 0.0314.
    const float halfPeriod = 1.0f / (kFilterRate + kFilterRate);
    const auto firstSample = [](ModuleRig& rig, float cutoff) {
        rig.set("Cutoff", cutoff);
        Signal drawn(1);
        rig.as<Mvn::MvnFilter>().computeImpulseResponse(drawn);
        return drawn[0];
    };
    // Without resonance nothing is fed back, so the ladder's first sample is that of a single
    // stage.
    auto ladder = makeFilter("@QRLFMoog", {.parameters = {{"Rez", 0.0f}}});
    auto onePole = makeFilter("@QRLFVA1");
    for (int note = 0; note <= 127; ++note) {
        const float cutoff = static_cast<float>(note) / 127.0f;
        // Takes the detour through cutoff * 127 because the rounded quotient need not multiply
        // back to the whole note, and the comparison below allows no difference.
        const float hz = Fendrel::defaultTuningScale().getFrequency(cutoff * 127.0f);
        // Angle and tangent are both double here, and the result is rounded to float once, at the
        // end.
        const auto ladderGain =
            static_cast<float>(std::tan(static_cast<double>(hz) * 6.283185307179586 * static_cast<double>(halfPeriod)));
        // Float arguments select the float overload of std::tan, so each step rounds to single
        // precision.
        const float onePoleGain = std::tan((hz * 6.2831855f) * halfPeriod);
        EXPECT_EQ(firstSample(ladder, cutoff), ladderGain / (1.0f + ladderGain)) << note;
        EXPECT_EQ(firstSample(onePole, cutoff), onePoleGain / (onePoleGain + 1.0f)) << note;
    }
}

// The state-variable filter's first two samples of "ANM_LPF2" at the lowest resonance, worked out in single precision
// as the circuit is written: they hold its gain g, and the weight sigma = 1 / (g r r) of the band state, r = fs / 2 fc.
TEST(QuarlFilters, WeighTheStateVariableBandStateInSinglePrecision) {
    const float halfPeriod = 1.0f / (kFilterRate + kFilterRate);
    // A cubic soft clipper: 0.5 becomes about 0.4815, 1 becomes about 0.8519, and the curve peaks
    // at 1 for x = 1.5. Its factors stay in this order, since x * x taken first could round
    // differently.
    const auto clip = [](float x) { return (1.0f - x * 0.14814815f * x) * x; };
    auto svf = makeFilter("@QRLFSVF", {.parameters = {{"Rez", 0.0f}, {"SEM", 0.0f}, {"Output", 1.0f}}});
    for (int note = 0; note <= 127; ++note) {
        const float cutoff = static_cast<float>(note) / 127.0f;
        const float hz = Fendrel::defaultTuningScale().getFrequency(cutoff * 127.0f);
        const float g = std::tan((hz * 6.2831855f) * halfPeriod);
        const float damping = 1.0f / 0.707f;
        // Solves the loop without a delay, so that the high-pass can be computed before the two
        // integrators that feed back into it. At g = 1 it is 1 / (1.4144 + 1 + 1), about 0.293.
        const float alpha0 = 1.0f / (damping * g + 1.0f + g * g);
        const float r = (static_cast<float>(kFilterRate) * 0.5f) / hz;
        // A cutoff at a quarter of the rate has g = 1 and r = 2, hence sigma = 0.25; towards low
        // cutoffs it fades to nothing.
        const float sigma = 1.0f / (g * r * r);

        // Both states are still zero, so only the impulse itself counts. The sigma term is zero
        // for the same reason, which is why a second sample is needed to see it.
        const float firstHighpass = alpha0 * 1.0f;
        const float firstBandpass = clip(g * firstHighpass);
        const float first = clip(g * firstBandpass);
        // Each integrator keeps its unclipped input share plus its clipped output for the next
        // frame.
        const float bandState = g * firstHighpass + firstBandpass;
        const float lowState = g * firstBandpass + first;
        // The impulse is over, so the input is zero and the high-pass comes from the two states
        // alone.
        const float highpass = alpha0 * (0.0f - (damping + g) * bandState - lowState);
        const float second = clip(g * clip(g * highpass + bandState) + lowState) + sigma * bandState;

        svf.set("Cutoff", cutoff);
        Signal drawn(2);
        svf.as<Mvn::MvnFilter>().computeImpulseResponse(drawn);
        EXPECT_EQ(drawn[0], first) << note;
        EXPECT_EQ(drawn[1], second) << note;
    }
}

// The first sample of each Korg35 output, worked out in single precision as the circuit is written: the stage gain
// G = g (1 / (1 + g)), and each output the loop's signal times 1 / k, the ANM one after its loop gain k.
TEST(QuarlKorg35, ScalesEachOutputBackByItsLoopGain) {
    const float halfPeriod = 1.0f / (kFilterRate + kFilterRate);
    for (const float rez : {0.0f, 0.3f, 0.5f, 1.0f}) {
        // Every third note is enough here, as each combination of resonance, note and output
        // builds a rig of its own.
        for (int note = 0; note <= 127; note += 3) {
            const float cutoff = static_cast<float>(note) / 127.0f;
            const float hz = Fendrel::defaultTuningScale().getFrequency(cutoff * 127.0f);
            const auto g = static_cast<float>(
                std::tan(static_cast<double>(hz) * 6.283185307179586 * static_cast<double>(halfPeriod)));
            // Runs from 0.707 at no resonance to 2 at full resonance. Adding 1 and taking it away
            // again looks idle, but it can round the product, so it has to stay.
            const float k = (rez * 9.0f + 1.0f - 1.0f) * 0.14366667f + 0.707f;
            const float outputGain = 1.0f / k;
            const float gain = g * (1.0f / (1.0f + g));
            // The divisor is 1 - k G (1 - G). With k at most 2 and G between 0 and 1 it does not
            // fall below 0.5: G = 0.5 and k = 2 give alpha0 = 2.
            const float alpha0 = 1.0f / (gain * k * gain + (1.0f - gain * k));

            // From rest, a one-pole returns its input times the gain, so the first frame needs no
            // states.
            const float entry = 1.0f * gain;
            // The entry stage is blended with its own input by the stage gain before it enters the
            // loop. With G = 0.5 the entry of 0.5 becomes 0.75.
            const float loopInput = (entry + gain * (1.0f - entry)) * alpha0;
            const float lowpass = loopInput * gain;
            const float highpass = (1.0f - entry) * alpha0 * k;
            // In the order of the outputs: low-pass, high-pass, ANM low-pass. The factors k and 1
            // / k are not cancelled, because their rounded product need not be exactly 1.
            const float expected[] = {outputGain * (k * lowpass), outputGain * highpass,
                                      outputGain * k * (lowpass + gain * (loopInput - lowpass))};
            for (int output = 0; output < 3; ++output) {
                auto rig =
                    makeFilter("@QRLFKorg35",
                               {.parameters = {{"Cutoff", cutoff}, {"Rez", rez}, {"Output", outputValue(output, 3)}}});
                Signal drawn(1);
                rig.as<Mvn::MvnFilter>().computeImpulseResponse(drawn);
                EXPECT_EQ(drawn[0], expected[output]) << rez << ' ' << note << ' ' << output;
            }
        }
    }
}

// Zero-delay one-pole: v = (in - s) alpha, lp = v + s, s = lp + v.
float stepOnePole(float& state, float input, float alpha) {
    // Each call moves the state on by one frame, so a state may be stepped only once per frame.
    // With alpha 0.5, an input of 1 from rest returns 0.5 and leaves 1; an input of 0 then returns
    // 0.5 and leaves 0.
    const float change = (input - state) * alpha;
    const float lowpass = change + state;
    state = lowpass + change;
    return lowpass;
}

// Forty frames of the Korg35 low-pass, high-pass and diode LPF4 impulse responses, worked out in single precision with
// each loop's terms summed and each gain product taken in the order the circuits are written; a resonant loop carries
// any other order on into later frames.
TEST(QuarlFilters, SumTheirLoopTermsInTheOrderOfTheirEquations) {
    constexpr int kFrames = 40;
    const float halfPeriod = 1.0f / (kFilterRate + kFilterRate);
    for (const float rez : {0.2f, 0.6f, 0.9f}) {
        for (const float cutoff : {0.55f, 0.8f, 0.95f}) {
            const float hz = Fendrel::defaultTuningScale().getFrequency(cutoff * 127.0f);
            const auto g = static_cast<float>(
                std::tan(static_cast<double>(hz) * 6.283185307179586 * static_cast<double>(halfPeriod)));
            // Maps 0 to 1 onto 1 to 10; a resonance of 0.6 gives 6.4. Both circuits below derive
            // their loop gain from it.
            const float resonance = rez * 9.0f + 1.0f;

            const float k = (resonance - 1.0f) * 0.14366667f + 0.707f;
            const float gain = g * (1.0f / (1.0f + g));
            const float alpha0 = 1.0f / (gain * k * gain + (1.0f - gain * k));
            // Weights with which the second and third one-poles' states enter the low-pass loop;
            // the next pair does the same for the high-pass loop.
            const float betaA2 = (1.0f - gain) * k / (1.0f + g), betaA3 = -1.0f / (1.0f + g);
            const float betaB2 = -gain / (1.0f + g), betaB3 = 1.0f / (1.0f + g);
            // One-pole states of the low-pass circuit (a) and of the high-pass circuit (b), which
            // run side by side on the same impulse.
            float a1 = 0, a2 = 0, a3 = 0, b1 = 0, b2 = 0, b3 = 0;
            Signal korgLow, korgHigh;
            for (int frame = 0; frame < kFrames; ++frame) {
                const float input = frame == 0 ? 1.0f : 0.0f;
                const float entry = stepOnePole(a1, input, gain);
                const float softened = entry + gain * (input - entry);
                // Must read a2 and a3 before they are stepped below: the loop is solved from the
                // states that the previous frame left.
                const float loopInput = (softened + betaA2 * a2 + betaA3 * a3) * alpha0;
                const float driven = k * stepOnePole(a2, loopInput, gain);
                // The output is not needed, only the state, which feeds the next frame's loop
                // input.
                stepOnePole(a3, driven, gain);
                // What a one-pole low-pass leaves of its input is the matching high-pass.
                const float thinned = input - stepOnePole(b1, input, gain);
                const float highpass = (thinned + betaB2 * b2 + betaB3 * b3) * alpha0 * k;
                // The inner call steps b2 first, and the third stage gets what b2 leaves of the
                // signal. Both only prepare the states for the next frame.
                stepOnePole(b3, highpass - stepOnePole(b2, highpass, gain), gain);
                // Evaluated from left to right: the reciprocal is rounded first and then
                // multiplied, which can differ in the last bit from driven / k.
                korgLow.push_back(1.0f / k * driven);
                korgHigh.push_back(1.0f / k * highpass);
            }

            // The diode ladder's feedback gain, 0 at no resonance and about 17 at full resonance.
            const float loop = (resonance - 1.0f) * 1.8888888f;
            // Each stage is loaded by the one after it, so the gains are worked out from the last
            // stage back to the first. For g = 1 they are g4 = 0.25, g3 = 0.2667, g2 = 0.2679 and
            // g1 = 0.5773.
            const float g4 = 0.5f * g / (1.0f + g);
            const float g3 = 0.5f * g / (1.0f + g - 0.5f * g * g4);
            const float g2 = 0.5f * g / (1.0f + g - 0.5f * g * g3);
            const float g1 = g / (1.0f + g - g * g2);
            // How far each stage's state reaches the ladder's end: through the gains of all the
            // stages after it, hence 1 for the last.
            const float weights[] = {g2 * g3 * g4, g3 * g4, g4, 1.0f};
            // Solves the outer feedback loop without a delay: the input, less the states' share,
            // is divided by one plus the whole loop's gain.
            const float inputScale = 1.0f / (g1 * g2 * g3 * g4 * loop + 1.0f);
            const float alpha = g / (1.0f + g);
            const float betas[] = {1.0f / (1.0f + g - g * g2), 1.0f / (1.0f + g - 0.5f * g * g3),
                                   1.0f / (1.0f + g - 0.5f * g * g4), 1.0f / (1.0f + g)};
            const float gammas[] = {1.0f + g1 * g2, 1.0f + g2 * g3, 1.0f + g3 * g4, 1.0f};
            // The last stage has nothing behind it to load it, hence the zero.
            const float epsilons[] = {g2, g3, g4, 0.0f};
            const float inputGains[] = {1.0f, 0.5f, 0.5f, 0.5f};
            float states[4] = {};
            Signal diode;
            for (int frame = 0; frame < kFrames; ++frame) {
                // The fifth entry stays zero, so that the last stage can read feedback[stage + 1]
                // like the others.
                float feedback[5] = {};
                // All four are taken before any state moves, since a stage also uses the feedback
                // of the stage behind it from the previous frame.
                for (int stage = 0; stage < 4; ++stage)
                    feedback[stage] = betas[stage] * states[stage];
                const float sigma = weights[0] * feedback[0] + weights[1] * feedback[1] + weights[2] * feedback[2] +
                                    weights[3] * feedback[3];
                float signal = ((frame == 0 ? 1.0f : 0.0f) - loop * sigma) * inputScale;
                for (int stage = 0; stage < 4; ++stage) {
                    const float loaded =
                        gammas[stage] * signal + feedback[stage + 1] + epsilons[stage] * feedback[stage];
                    signal = stepOnePole(states[stage], inputGains[stage] * loaded, alpha);
                }
                diode.push_back(signal);
            }

            const struct {
                const char* id;
                float output;
                const Signal& expected;
            } cases[] = {{"@QRLFKorg35", 0.0f, korgLow},
                         {"@QRLFKorg35", 0.5f, korgHigh},
                         {"@QRLFDiode", outputValue(3, 8), diode}};
            for (const auto& each : cases) {
                auto rig =
                    makeFilter(each.id, {.parameters = {{"Cutoff", cutoff}, {"Rez", rez}, {"Output", each.output}}});
                Signal drawn(kFrames);
                rig.as<Mvn::MvnFilter>().computeImpulseResponse(drawn);
                // Stops at the first frame that differs, because a resonant loop carries the
                // difference into all that follow.
                for (int frame = 0; frame < kFrames; ++frame)
                    ASSERT_EQ(drawn[frame], each.expected[frame])
                        << each.id << ' ' << each.output << ' ' << rez << ' ' << cutoff << ' ' << frame;
            }
        }
    }
}

TEST(QuarlFilters, HaveTheirLevelAtTheCutoffAtAnyRate) {
    // Each pole loses 3.01 dB at the cutoff, so the Moog ladder's fourth output is down by four
    // times that, a quarter in amplitude. The cutoff is left at its default, which has to be the
    // middle note.
    const struct {
        const char* id;
        float output;
        double gainDb;
    } cases[] = {
        {"@QRLFMoog", outputValue(3, 8), -12.04},
        {"@QRLFSVF", 0.0f, -3.01},
        {"@QRLFVA1", 0.0f, -3.01},
        {"@QRLFVA1", outputValue(1, 4), -3.01},
        {"@QRLFVA1", outputValue(2, 4), 0.0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.id << ' ' << each.output);
        auto rig = makeFilter(each.id, {.parameters = {{"Output", each.output}}});
        EXPECT_NEAR(gainDbAt(rig, kMiddleNoteHz), each.gainDb, 0.02);
        // The same rig is kept, so coefficients left over from the old rate would show as a
        // shifted cutoff.
        rig.setSampleRate(96000.0f);
        EXPECT_NEAR(gainDbAt(rig, kMiddleNoteHz), each.gainDb, 0.02);
    }
}

TEST(QuarlFilters, SettleAtTheirGainForAConstant) {
    const auto settled = [](const char* id, std::vector<ParameterValue> parameters) {
        return makeFilter(id, {.parameters = std::move(parameters)}).process(constant(20000, 1.0f)).left.back();
    };
    const ParameterValue lastStage{"Output", outputValue(3, 8)};
    // A loop with gain K passes 1 / (1 + K) of a constant, so a third means K = 2 at half
    // resonance. Full "Bass Comp" makes up for that loss, as the next line expects.
    EXPECT_NEAR(settled("@QRLFMoog", {lastStage, {"Rez", 0.5f}}), 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(settled("@QRLFMoog", {lastStage, {"Rez", 0.5f}, {"Bass Comp", 1.0f}}), 1.0f, 1e-4f);
    EXPECT_NEAR(settled("@QRLFDiode", {}), 3.88f, 0.01f);
    EXPECT_NEAR(settled("@QRLFVA1", {{"Output", outputValue(1, 4)}}), 0.0f, 1e-4f);
}

TEST(QuarlOnePole, KeepsSomeTopEndInItsMatchedOutput) {
    auto rig = makeFilter("@QRLFVA1", {.parameters = {{"Output", 1.0f}}});
    const double g = std::tan(std::acos(-1.0) * kMiddleNoteHz / kFilterRate);
    // At half the rate a plain bilinear low-pass passes nothing. The matched output adds g / (1 +
    // g) of what the low-pass takes away, which here is the whole input.
    EXPECT_NEAR(gainDbAt(rig, kFilterRate / 2.0), decibels(g / (1.0 + g)), 0.02);
}

TEST(QuarlFilters, DoNotBuildUpForEverAtFullResonance) {
    for (const char* id : {"@QRLFKorg35", "@QRLFMoog"}) {
        auto rig = makeFilter(id, {.parameters = {{"Rez", 1.0f}}});
        // A tone at the cutoff is the hardest case, as the loop rings at that pitch. The limit is
        // 400 times the level of the input.
        EXPECT_LT(peak(rig.process(sine(3 * 44100, kMiddleNoteHz, kFilterRate, 0.5f)).left), 200.0f) << id;
    }
}

TEST(QuarlFilters, StayLinearJustBelowFullResonance) {
    // Their loops are damped there, so a loud tone at the cutoff may ring far above full scale, but only as loud as
    // the same tone at a hundredth of the level ends up a hundred times over.
    for (const char* id : {"@QRLFKorg35", "@QRLFMoog"}) {
        const auto play = [&](float level) {
            // The comparison with a string_view literal compares the text; two char pointers would
            // compare addresses.
            auto rig = makeFilter(
                id, {.parameters = {{"Rez", 0.995f}, {"Output", id == "@QRLFMoog"sv ? outputValue(3, 8) : 0.0f}}});
            return rig.process(sine(44100, kMiddleNoteHz, kFilterRate, level)).left;
        };
        Signal quiet = play(0.01f);
        for (float& sample : quiet)
            sample *= 100.0f;
        const Signal loud = play(1.0f);
        // Makes sure that the loud tone really rings far above full scale, where a limiter in the
        // loop would show.
        EXPECT_GT(peak(loud), 10.0f) << id;
        EXPECT_LT(largestDifference(loud, quiet), 1e-4f * peak(loud)) << id;
    }
}

TEST(QuarlLadders, LimitTheCutoffOnlyWhereTheMatchedOutputWouldRunAway) {
    // At 44.1 kHz the top notes lie past a quarter of the rate. The loop is solved for the plain chain, and there high
    // resonance makes the matched one run away, so only then is its cutoff held back, to where it still dies away.
    for (const char* id : {"@QRLFDiode", "@QRLFMoog"}) {
        SCOPED_TRACE(id);
        const auto matched = [&](float cutoff, float rez) {
            auto rig = makeFilter(id, {.parameters = {{"Cutoff", cutoff}, {"Rez", rez}, {"Output", 1.0f}}});
            return responseOf(rig, 1.0f, 44100);
        };
        // Half a note must still make a difference at medium resonance; if the cutoff were held
        // back there, both responses would be equal.
        EXPECT_NE(matched(1.0f, 0.5f), matched(126.5f / 127.0f, 0.5f));

        const Signal held = matched(1.0f, 0.95f);
        // The second tenth of the 44100 frames, past the onset. The last tenth may exceed its peak
        // by one percent at most, so a ring that grows fails.
        const Signal early(held.begin() + 4410, held.begin() + 8820);
        EXPECT_TRUE(allFinite(held));
        EXPECT_LT(peak(lastFrames(held, 4410)), 1.01f * peak(early));
        // And no lower than that: so close to the edge, the ring has hardly died away after a second.
        EXPECT_GT(peak(lastFrames(held, 4410)), 0.1f * peak(held));

        auto rig = makeFilter(id, {.parameters = {{"Cutoff", 1.0f}, {"Rez", 0.95f}}});
        const Signal plain = responseOf(rig);
        rig.set("Output", 1.0f);
        // Runs the matched output once, so that its held cutoff has really been in use before the
        // switch back.
        responseOf(rig);
        rig.set("Output", 0.0f);
        // Clears the ring of the previous response, which would otherwise add to the one compared
        // here.
        rig->resetAllVoiceDsp();
        EXPECT_EQ(responseOf(rig), plain);
    }
}

TEST(QuarlSvf, RingsOnAtTheTopOfItsResonance) {
    // Looks at the last 1000 of 44100 frames, so the two limits below place the onset of lasting
    // ringing between 0.97 and 0.98.
    const auto levelAfterASecond = [](float rez) {
        auto rig = makeFilter("@QRLFSVF", {.parameters = {{"Rez", rez}}});
        return peak(lastFrames(responseOf(rig, 1.0f, 44100), 1000));
    };
    EXPECT_LT(levelAfterASecond(0.97f), 1e-6f);
    EXPECT_GT(levelAfterASecond(0.98f), 1e-3f);
}

} // namespace
