// Which skin keys make up the look of a curve. Views get the results through `getSkinRecord`. GUI thread only.
#pragma once

#include "gui/skin/SkinClass.h"
#include "gui/widgets/displays/CurveDisplayer.h"

namespace Fendrel {

namespace ClassLook {
CurveStyle curve(const SkinClass& skin);
}

namespace ItemLook {
/// Line widths follow the UI scale, and all variants share the gradient's settings and the antialiasing.
CurveStyle curve(const SkinClass& skin);
} // namespace ItemLook

} // namespace Fendrel
