/*
 * Steps an envelope one level per call of `next`, each segment counting down to its target. When
 * the count drops below zero, `nextStage` picks the following stage and `enter` loads its segment
 * from the current level, so a release starts wherever the note left off.
 */
#include "effects-library/blocks/generators/EnvelopeGenerator.h"

namespace Nimb::T7M {
namespace {

constexpr int kSustainGlideSamples = 2;
constexpr int kFinalGlideSamples = 64;

} // namespace

void T7EnvelopeGenerator::noteOn() {
    gate = true;
    restart();
}

void T7EnvelopeGenerator::noteOff() {
    gate = false;
    // A one-shot ignores the release of the key and plays its stages through.
    if (mode != Mode::oneShot)
        enter(Stage::release);
}

void T7EnvelopeGenerator::restart() {
    value = 0.0f;
    enter(delaySamples != 0 ? Stage::delay : Stage::attack);
}

void T7EnvelopeGenerator::startSegment(float level, int samples, float segmentCurve) {
    target = level;
    if (samples == 0)
        value = level;
    increment = samples != 0 ? (level - value) / static_cast<float>(samples) : 0.0f;
    curve = segmentCurve;
    samplesLeft = samples;
}

void T7EnvelopeGenerator::enter(Stage newStage) {
    stage = newStage;
    switch (stage) {
    case Stage::delay:
        return startSegment(0.0f, delaySamples, 1.0f);
    case Stage::attack:
        return startSegment(1.0f, attackSamples, attackCurve);
    case Stage::decay1:
        return startSegment(breakLevel, decay1Samples, decay1Curve);
    case Stage::decay2:
        return startSegment(sustainLevel, decay2Samples, decay2Curve);
    case Stage::sustain:
        return startSegment(sustainLevel, kSustainGlideSamples, 1.0f);
    case Stage::release:
        return startSegment(0.0f, releaseSamples, releaseCurve);
    }
}

void T7EnvelopeGenerator::nextStage() {
    switch (stage) {
    case Stage::delay:
        return enter(Stage::attack);
    case Stage::attack:
        return enter(Stage::decay1);
    case Stage::decay1:
        return enter(Stage::decay2);
    case Stage::decay2:
        return enter(mode == Mode::sustaining ? Stage::sustain : Stage::release);
    case Stage::sustain:
        return;
    case Stage::release:
        // The stage stays release, so a finished envelope keeps running flat segments at 0. A
        // looping one restarts only while the gate is held.
        return mode == Mode::looping && gate ? restart() : startSegment(0.0f, kFinalGlideSamples, 1.0f);
    }
}

float T7EnvelopeGenerator::next() {
    if (samplesLeft < 0)
        nextStage();
    if (stage == Stage::sustain)
        return value = sustainLevel;
    // Counts back from the target: 4 samples from 0 to 1 at curve 1 give 0, 0.25, 0.5, 0.75, 1.
    // That is one call more than the length, and the last lands exactly on the target whatever the
    // curve.
    value = target - static_cast<float>(samplesLeft--) * increment;
    increment *= curve;
    return value;
}

} // namespace Nimb::T7M
