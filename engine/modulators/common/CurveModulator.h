#pragma once

// The base of the modulators that offer the editor a curve to draw.

#include "engine/modules/kinds/ModuleWithCurve.h"
#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

using CurveModulator = ModuleWithCurve<MvnModulator>;

} // namespace Mvn
