/*
 * Starts GDI+ for the first GdiPlusUse and stops it with the last, counting them under a mutex.
 * The helpers below wrap new GDI+ objects in owning handles.
 */
#include "platform/kit/win32/GdiPlus.h"

#include <mutex>

namespace Kit::Win32 {
namespace {

std::mutex sessionMutex;
int users = 0;
ULONG_PTR session = 0;

} // namespace

GdiPlusUse::GdiPlusUse() {
    const std::scoped_lock lock(sessionMutex);
    const Gdi::GdiplusStartupInput input;
    // A failed start still counts as a user, so the destructor stays in balance; the next attempt
    // comes after the count has returned to 0.
    if (users++ == 0 && Gdi::GdiplusStartup(&session, &input, nullptr) != Gdi::Ok)
        session = 0;
}

GdiPlusUse::~GdiPlusUse() {
    const std::scoped_lock lock(sessionMutex);
    if (--users == 0 && session != 0)
        Gdi::GdiplusShutdown(session);
}

GdiImage imageOver(const Bitmap& bitmap) {
    // Rows follow each other without padding, and colors are premultiplied by alpha. The bitmap
    // must outlive the image.
    return created<GdiImage, Gdi::GpBitmap>(GdipCreateBitmapFromScan0, bitmap.getWidth(), bitmap.getHeight(),
                                            bitmap.getWidth() * static_cast<int>(sizeof(Pixel)), PixelFormat32bppPARGB,
                                            reinterpret_cast<BYTE*>(const_cast<Pixel*>(bitmap.row(0))));
}

GdiGraphics graphicsOn(const GdiImage& image) {
    return created<GdiGraphics, Gdi::GpGraphics>(GdipGetImageGraphicsContext, image.get());
}

GdiBrush solidBrush(Color color) {
    return created<GdiBrush, Gdi::GpSolidFill>(GdipCreateSolidFill, toArgb(color));
}

Gdi::ARGB toArgb(Color color) {
    return Gdi::Color::MakeARGB(color.alpha, color.red, color.green, color.blue);
}

} // namespace Kit::Win32
