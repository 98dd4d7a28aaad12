#include "dsp/generators/MSEG.h"
#include "dsp/maths/VariableShaper.h"

#include <gtest/gtest.h>

namespace Fendrel::Dsp {
namespace {

using Envelope = MSEG<6, float, variableShaper>;
enum { kDelay, kAttack, kHold, kDecay, kSustain, kRelease };

/// Straight segments: delay 0, attack 2, hold 0, decay 10, sustain 1 (held), release 10 steps, sustain level 0.5.
Envelope straightEnvelope() {
    Envelope envelope;
    for (const auto& [stage, steps] :
         {std::pair{kDelay, 0}, {kAttack, 2}, {kHold, 0}, {kDecay, 10}, {kSustain, 1}, {kRelease, 10}})
        envelope.setTime(stage, steps);
    envelope.setLevel(kAttack, 1.0f);
    envelope.setLevel(kHold, 1.0f);
    envelope.setLevel(kDecay, 0.5f);
    envelope.setLevel(kSustain, 0.5f);
    envelope.setSustainStage(kSustain);
    return envelope;
}

TEST(MSEG, ReleaseStartsFromWhereANewLevelPutsTheSegment) {
    struct Case {
        const char* what;
        int steps; // after the trigger, before the level changes
        float releaseFrom;
    };
    // Three steps into the decay it stands 30 % of the way down, from 1 to the new level 0. Held in the sustain, the
    // output shown until the next step is still the old level.
    for (const auto& [what, steps, releaseFrom] : {Case{"decaying", 5, 0.7f}, Case{"sustaining", 40, 0.5f}}) {
        SCOPED_TRACE(what);
        Envelope envelope = straightEnvelope();
        envelope.trigger();
        for (int step = 0; step < steps; ++step)
            envelope.process();
        envelope.setLevel(kDecay, 0.0f);
        envelope.setLevel(kSustain, 0.0f);
        envelope.release();
        EXPECT_FLOAT_EQ(envelope.process(), 0.9f * releaseFrom);
    }
}

} // namespace
} // namespace Fendrel::Dsp
