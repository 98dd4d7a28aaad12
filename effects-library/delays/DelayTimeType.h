// The type of a free delay time: a squared law from 1 ms up, shown in milliseconds or seconds. Any thread.
#pragma once

#include "effects-library/framework/ContinuousTypes.h"

namespace Nimb::T7M {

class kvParameterTypeDelayTime : public kvParameterTypeSquared {
public:
    /// The time shown and heard is the plain value times `scale`. Scripts rely on `toPlain` and `fromText` ignoring it.
    explicit kvParameterTypeDelayTime(float maximumMs, float scale = 1.0f)
        : kvParameterTypeSquared(1.0f, maximumMs, "ms", "%.0f"), scale(scale) {}

    float milliseconds(float value) const { return toPlain(value) * scale; }
    std::string getValueText(float value) const override;
    std::string getUnitText(float value) const override;

private:
    bool showsSeconds(float value) const { return milliseconds(value) >= 999.5f; }

    float scale;
};

} // namespace Nimb::T7M
