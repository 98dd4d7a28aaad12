// Turns an impulse response into the level curve that the editor draws. It allocates: not for the audio thread.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace Fendrel::Dsp {

inline constexpr std::size_t kResponseFftSize = 4096;

/// Fills `curveDb` with the level of `impulse` at `pointToBin` of each point's index, a position among the bins that
/// it interpolates between. The impulse is cut or padded to `kResponseFftSize`, and not windowed.
void computeSpectrumCurve(std::span<const float> impulse, std::span<float> curveDb,
                          const std::function<float(std::size_t)>& pointToBin);

/// The same after fading `impulse` out over half that size. `noteToHz` is asked for positions from 0 to 1.
void computeMagnitudeResponse(std::span<const float> impulse, std::span<float> curveDb, float sampleRate,
                              const std::function<float(float)>& noteToHz);

} // namespace Fendrel::Dsp
