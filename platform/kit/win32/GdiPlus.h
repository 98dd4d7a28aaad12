// GDI+ through its flat interface. The C++ wrappers cache objects for good, which breaks when it is stopped and
// started again, as it is here so that the library can be unloaded.
#pragma once

#include "platform/kit/Handle.h"
#include "platform/kit/graphics/Backend.h"

#include <windows.h>

#include <gdiplus.h>

namespace Kit::Win32 {

namespace Gdi = Gdiplus;
using namespace Gdiplus::DllExports;

using GdiImage = Handle<Gdi::GpImage, GdipDisposeImage>;
using GdiGraphics = Handle<Gdi::GpGraphics, GdipDeleteGraphics>;
using GdiBrush = Handle<Gdi::GpBrush, GdipDeleteBrush>;
using GdiPath = Handle<Gdi::GpPath, GdipDeletePath>;

/// Keeps GDI+ running. Declare it before any GDI+ object.
class GdiPlusUse {
public:
    GdiPlusUse();
    ~GdiPlusUse();
    GdiPlusUse(const GdiPlusUse&) = delete;
    GdiPlusUse& operator=(const GdiPlusUse&) = delete;
};

/// Calls a function whose last argument receives a new object. Null on failure.
template <typename Owner, typename Object, typename Function, typename... Arguments>
Owner created(Function function, Arguments... arguments) {
    Object* object = nullptr;
    return Owner(function(arguments..., &object) == Gdi::Ok ? object : nullptr);
}

/// Shares the bitmap's pixels.
GdiImage imageOver(const Bitmap& bitmap);
GdiGraphics graphicsOn(const GdiImage& image);
GdiBrush solidBrush(Color color);
Gdi::ARGB toArgb(Color color);

} // namespace Kit::Win32
