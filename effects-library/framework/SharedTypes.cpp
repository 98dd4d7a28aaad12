#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {

const kvParameterTypeOnOff kvTypeOnOff;
const kvParameterTypePercent kvTypePercent(0.0f, 100.0f);
const kvParameterTypeBiPercent kvTypeBiPercent(-100.0f, 100.0f);
const kvParameterTypeFloat kvTypePercent200(0.0f, 200.0f, "%", "%.0f");
const kvParameterTypedB kvTypeLevel(-100.0f, 0.0f);
const kvParameterTypedB kvTypeLevelBoost(-100.0f, 12.0f);
const kvParameterTypeCutBoost kvTypeCutBoost20(-20.0f, 20.0f);
const kvParameterTypeFloat kvTypePhase(-180.0f, 180.0f, "deg", "%+.0f");
const kvParameterTypePan kvTypePan(0.0f, 200.0f);
const kvParameterTypeDelayRatio kvTypeDelayRatio;
const kvParameterTypeExp kvTypeFreqHigh(1000.0f, 20000.0f, "Hz");
const kvParameterTypeExp kvTypeFreqLow(20.0f, 1000.0f, "Hz");
const kvParameterInterpolated<kvParameterTypeExp> kvTypeFreqLowInterpolated(20.0f, 1000.0f, "Hz");
const kvParameterTypeLfoRate kvTypeLfoRate(0.01f, 10.0f, "Hz");

} // namespace Nimb::T7M
