// The short decimator of the modules that oversample.
#pragma once

#include "dsp/oversampling/HalfBandDecimator.h"

namespace Fendrel::Dsp {

inline constexpr std::array kDecimator5Taps{0.300578028f, -0.063583814f, 0.013005780f};

/// Eleven taps with unity gain at DC; the delay is three output samples.
template <typename Sample>
using Decimator5 = HalfBandDecimator<Sample, kDecimator5Taps>;

} // namespace Fendrel::Dsp
