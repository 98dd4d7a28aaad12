// A font of GDI+, measured and drawn without the padding that it likes to add.
#pragma once

#include "platform/kit/win32/GdiPlus.h"

namespace Kit::Win32 {

/// Private fonts, and the bytes that GDI+ goes on reading.
struct MemoryCollection;

class GdiPlusFace final : public Backend::Typeface {
public:
    /// From the system when `collection` is null.
    static std::unique_ptr<GdiPlusFace> open(const Backend::FontRequest& request,
                                             std::shared_ptr<MemoryCollection> collection);

    double getAscent() const override { return ascent; }
    double getDescent() const override { return descent; }
    double measure(std::string_view text) override;
    Path outline(std::string_view text, Point baseline) override;

    void draw(Gdi::GpGraphics* graphics, std::string_view text, Point baseline, Color color, bool antialiased);

private:
    bool createFont(const Backend::FontRequest& request);
    Gdi::RectF lineAt(Point baseline) const;

    GdiPlusUse gdiPlus;
    std::shared_ptr<MemoryCollection> collection;
    Handle<Gdi::GpFontFamily, GdipDeleteFontFamily> family;
    Handle<Gdi::GpFont, GdipDeleteFont> font;
    Handle<Gdi::GpStringFormat, GdipDeleteStringFormat> format;
    std::unique_ptr<Bitmap> scratch = Bitmap::create({1, 1});
    GdiImage scratchImage = imageOver(*scratch);
    GdiGraphics measuring = graphicsOn(scratchImage);
    int style = 0;
    float size = 0;
    double ascent = 0;
    double descent = 0;
};

} // namespace Kit::Win32
