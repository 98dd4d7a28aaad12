// A mono echo loop that smears its repeats with four allpasses, which lie in the first part of the line itself. As
// they cannot move while it sounds, a new time or diffusion fades it out, empties it and fades it in. Audio thread.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/Levels.h"

#include <array>

namespace Nimb::T7M {

class DiffusedLine {
public:
    /// The two reads of a frame, to either side of the set time.
    struct Echoes {
        float late;
        float early;
        /// Whether the line is fading out or in at this frame.
        bool fading;
    };

    /// Empties the line. Set everything again, then call `snap`.
    void prepare(float newSampleRate, double lineSeconds, float newFadeStep);
    /// A time that the line could not hold one and a half times is halved until it can. `newDiffusion` is 0..1.
    void setShape(double timeFrames, float newDiffusion);
    /// Both take the value of a parameter.
    void setFeedback(float value);
    void setDamping(float value);
    /// Takes the shape over without a fade.
    void snap();

    /// Places the allpasses and the reads for one block.
    void beginBlock();
    /// How far the owner should have faded its output to the dry signal for the next frame, 0..1.
    float dryShare() const { return fade; }

    Echoes process(float input) {
        if (stage == Stage::playing && changePending)
            stage = Stage::fadingOut;

        const Echoes echoes{line[lateAge], line[earlyAge], stage != Stage::playing};
        damped += (input + kAntiDenormal + echoes.late * feedback - damped) * dampingCoefficient;
        float signal = damped * (1.0f - fade);
        for (std::size_t section = 0; section < kSections; ++section)
            signal = line.allpass(sectionAges[section], sectionAges[section + 1], kAllpassCoefficient, signal);
        line[sectionAges.back()] = signal;

        if (stage != Stage::playing)
            advanceFade();
        line.advance();
        return echoes;
    }

private:
    static constexpr std::size_t kSections = 4;
    static constexpr float kAllpassCoefficient = 0.5f;

    enum class Stage { playing, fadingOut, fadingIn };

    struct Shape {
        bool operator==(const Shape&) const = default;

        int lateFrames = 0;
        int earlyFrames = 0;
        float diffusion = 0.0f;
    };

    void advanceFade();

    Ring line;
    float sampleRate = 44100.0f;
    float inverseSampleRate = 1.0f / 44100.0f;
    float feedback = 0.0f;
    float dampingCoefficient = 1.0f;
    float damped = 0.0f;

    Shape target;
    Shape shape;
    int lateAge = 0;
    int earlyAge = 0;
    /// Each allpass ends where the next begins.
    std::array<int, kSections + 1> sectionAges{};

    bool changePending = false;
    Stage stage = Stage::playing;
    float fade = 0.0f;
    float fadeStep = 0.0f;
};

} // namespace Nimb::T7M
