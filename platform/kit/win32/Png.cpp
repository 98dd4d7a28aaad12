#include "platform/kit/win32/Com.h"
#include "platform/kit/win32/GdiPlus.h"

#include <shlwapi.h>

namespace Kit::Backend {

using namespace Win32;

bool decodePng(std::string_view bytes, Bitmap& bitmap) {
    // The decoder hands out half a picture from a file that was cut short.
    if (bytes.rfind("IEND") == bytes.npos)
        return false;
    const GdiPlusUse gdiPlus;
    const Com<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
    const auto image = created<GdiImage, Gdi::GpBitmap>(GdipCreateBitmapFromStream, stream.get());
    auto* const decoded = static_cast<Gdi::GpBitmap*>(image.get());

    const Gdi::Rect all(0, 0, bitmap.getWidth(), bitmap.getHeight());
    Gdi::BitmapData data{};
    if (!decoded || GdipBitmapLockBits(decoded, &all, Gdi::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdi::Ok)
        return false;
    for (int y = 0; y < all.Height; ++y) {
        const auto* row = reinterpret_cast<const Pixel*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
        std::transform(row, row + all.Width, bitmap.row(y),
                       [](Pixel pixel) { return faded(pixel | 0xFF000000, pixel >> 24); });
    }
    GdipBitmapUnlockBits(decoded, &data);
    return true;
}

std::string encodePng(const Bitmap& bitmap) {
    constexpr CLSID kPngEncoder{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    const GdiPlusUse gdiPlus;
    const Com<IStream> stream(SHCreateMemStream(nullptr, 0));
    ULARGE_INTEGER size{};
    if (!stream || GdipSaveImageToStream(imageOver(bitmap).get(), stream.get(), &kPngEncoder, nullptr) != Gdi::Ok ||
        FAILED(IStream_Size(stream.get(), &size)) || FAILED(IStream_Reset(stream.get())))
        return {};
    std::string bytes(size.QuadPart, '\0');
    return SUCCEEDED(IStream_Read(stream.get(), bytes.data(), bytes.size())) ? bytes : std::string{};
}

} // namespace Kit::Backend
