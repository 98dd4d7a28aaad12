// Feedback coefficients of one-pole smoothers and followers, from a time. Any thread.
#pragma once

namespace Fendrel::Dsp {

/// The pole that leaves exp(-2 pi), about 0.2 %, of a jump after `timeMs`. It is 0 (no smoothing) unless the time is
/// positive.
float smoothingCoefficient(float timeMs, float sampleRate);

/// The pole that leaves 1 / e of a jump after `timeMs`, taken as whole frames and at least one. It is the fourth-order
/// series of exp(-1 / frames), which the dynamics effects and the analysers are voiced with.
float seriesTimeCoefficient(float timeMs, float sampleRate);

} // namespace Fendrel::Dsp
