/*
 * Opens fonts by family name, from the system or from font files held in memory, and measures,
 * draws or outlines single lines of text with them. createFont settles the style, the line metrics
 * and the string format once; measure, draw and outline then share them, so widths and shapes
 * agree. Positions are given on the baseline and turned into the upper left corner that GDI+
 * expects. A MemoryCollection is shared by the MemoryFonts object and its faces, and lives until
 * the last of them is gone.
 */
#include "platform/kit/win32/GdiPlusFace.h"

#include "platform/kit/graphics/Utf8.h"
#include "platform/os/windows/WideText.h"

#include <list>

namespace Kit::Win32 {

// The destructor body deletes the collection while the bytes in files still exist, and gdiPlus, as
// the first member, is released last.
struct MemoryCollection {
    MemoryCollection() { GdipNewPrivateFontCollection(&fonts); }
    MemoryCollection(const MemoryCollection&) = delete;
    MemoryCollection& operator=(const MemoryCollection&) = delete;
    ~MemoryCollection() { GdipDeletePrivateFontCollection(&fonts); }

    GdiPlusUse gdiPlus;
    // A list, because its strings stay where they are when more are added; GDI+ holds pointers to
    // their bytes.
    std::list<std::string> files;
    Gdi::GpFontCollection* fonts = nullptr;
};

namespace {

/// One line: control characters become blanks.
std::wstring toLine(std::string_view text) {
    std::wstring line = Fendrel::toWide(encodeUtf8(decodeUtf8(text)));
    std::ranges::replace_if(
        line, [](wchar_t unit) { return unit < L' '; }, L' ');
    return line;
}

class MemoryFonts final : public Backend::FontFiles {
public:
    bool add(std::string_view bytes) override {
        // GDI+ gets the copy, not the caller's bytes, which may be gone after this call. A refused
        // file is dropped again.
        const std::string& file = collection->files.emplace_back(bytes);
        if (GdipPrivateAddMemoryFont(collection->fonts, const_cast<char*>(file.data()), file.size()) == Gdi::Ok)
            return true;
        collection->files.pop_back();
        return false;
    }

    std::unique_ptr<Backend::Typeface> open(const Backend::FontRequest& request) override {
        return GdiPlusFace::open(request, collection);
    }

private:
    std::shared_ptr<MemoryCollection> collection = std::make_shared<MemoryCollection>();
};

} // namespace

std::unique_ptr<GdiPlusFace> GdiPlusFace::open(const Backend::FontRequest& request,
                                               std::shared_ptr<MemoryCollection> collection) {
    auto face = std::make_unique<GdiPlusFace>();
    // Has to be set before createFont, which looks the family up in it.
    face->collection = std::move(collection);
    return !request.family.empty() && face->createFont(request) ? std::move(face) : nullptr;
}

bool GdiPlusFace::createFont(const Backend::FontRequest& request) {
    family = created<decltype(family), Gdi::GpFontFamily>(GdipCreateFontFamilyFromName,
                                                          Fendrel::toWide(request.family).c_str(),
                                                          collection ? collection->fonts : nullptr);
    if (!family)
        return false;

    // A family that has only its bold or its italic face refuses the other styles.
    const int wanted = (request.bold ? Gdi::FontStyleBold : 0) | (request.italic ? Gdi::FontStyleItalic : 0);
    size = static_cast<float>(request.size);
    // Adds styles until one is accepted. A plain request tries regular, bold, italic and bold
    // italic; a bold one ends up at bold or bold italic. The accepted style stays in the member,
    // as metrics and outlines need the same one.
    for (int added = 0; added <= Gdi::FontStyleBoldItalic && !font; ++added) {
        style = wanted | added;
        font = created<decltype(font), Gdi::GpFont>(GdipCreateFont, family.get(), size, style, Gdi::UnitPixel);
    }

    UINT16 em = 0, above = 0, below = 0;
    GdipGetEmHeight(family.get(), style, &em);
    GdipGetCellAscent(family.get(), style, &above);
    GdipGetCellDescent(family.get(), style, &below);
    if (!font || em == 0)
        return false;
    // Metrics come in the font's design units. At size 16 with an em of 2048, a cell ascent of
    // 1792 gives 14 pixels and a descent of 512 gives 4.
    ascent = request.size * above / em;
    descent = request.size * below / em;

    Gdi::GpStringFormat* typographic = nullptr;
    GdipStringFormatGetGenericTypographic(&typographic);
    // The generic format is one object shared by all its users, so the flags are set on a clone.
    format = created<decltype(format), Gdi::GpStringFormat>(GdipCloneStringFormat, typographic);
    GdipSetStringFormatFlags(format.get(), Gdi::StringFormatFlagsNoFitBlackBox | Gdi::StringFormatFlagsNoClip |
                                               Gdi::StringFormatFlagsNoWrap |
                                               Gdi::StringFormatFlagsMeasureTrailingSpaces);
    GdipSetTextRenderingHint(measuring.get(), Gdi::TextRenderingHintAntiAlias);
    return true;
}

// With an ascent of 14, a baseline at 20 puts the top at 6. Width and height of 0 mean no limit,
// so nothing is wrapped or cut.
Gdi::RectF GdiPlusFace::lineAt(Point baseline) const {
    return {static_cast<float>(baseline.x), static_cast<float>(baseline.y - ascent), 0, 0};
}

double GdiPlusFace::measure(std::string_view text) {
    const std::wstring line = toLine(text);
    const Gdi::RectF unbounded;
    Gdi::RectF extent;
    GdipMeasureString(measuring.get(), line.c_str(), line.size(), font.get(), &unbounded, format.get(), &extent,
                      nullptr, nullptr);
    return extent.Width;
}

void GdiPlusFace::draw(Gdi::GpGraphics* graphics, std::string_view text, Point baseline, Color color,
                       bool antialiased) {
    const std::wstring line = toLine(text);
    const Gdi::RectF where = lineAt(baseline);
    // Set for each call, because the graphics object keeps the hint from the text drawn before.
    GdipSetTextRenderingHint(graphics, antialiased ? Gdi::TextRenderingHintAntiAlias
                                                   : Gdi::TextRenderingHintSingleBitPerPixelGridFit);
    GdipDrawString(graphics, line.c_str(), line.size(), font.get(), &where, format.get(), solidBrush(color).get());
}

Path GdiPlusFace::outline(std::string_view text, Point baseline) {
    const std::wstring line = toLine(text);
    const Gdi::RectF where = lineAt(baseline);
    const auto traced = created<GdiPath, Gdi::GpPath>(GdipCreatePath, Gdi::FillModeWinding);
    // Uses family, style and size instead of the font object, since GDI+ builds outlines from
    // these.
    GdipAddPathString(traced.get(), line.c_str(), line.size(), family.get(), style, size, &where, format.get());

    int count = 0;
    GdipGetPointCount(traced.get(), &count);
    std::vector<Gdi::PointF> points(count);
    std::vector<BYTE> types(count);
    GdipGetPathPoints(traced.get(), points.data(), count);
    GdipGetPathTypes(traced.get(), types.data(), count);

    Path path;
    const auto at = [&](int index) { return Point{points[index].X, points[index].Y}; };
    for (int i = 0; i < count; ++i) {
        // The byte also carries flags such as the closing one, so the kind has to be masked out.
        const int type = types[i] & Gdi::PathPointTypePathTypeMask;
        if (type == Gdi::PathPointTypeStart) {
            path.moveTo(at(i));
        } else if (type == Gdi::PathPointTypeBezier && i + 2 < count) {
            path.curveTo(at(i), at(i + 1), at(i + 2));
            // A curve takes three points. For a start followed by three Bezier points, i goes from
            // 1 to 3, and the closing flag below is then read from the curve's last point.
            i += 2;
        } else {
            path.lineTo(at(i));
        }
        if (types[i] & Gdi::PathPointTypeCloseSubpath)
            path.close();
    }
    return path;
}

} // namespace Kit::Win32

namespace Kit::Backend {

std::unique_ptr<Typeface> Typeface::fromSystem(const FontRequest& request) {
    // Holds GDI+ across the attempts; otherwise each family that fails could stop it and the next
    // one start it again.
    const Win32::GdiPlusUse gdiPlus;
    FontRequest attempt = request;
    // The last two are what a system finds when it runs Windows programs without the fonts of Windows.
    for (const char* family :
         {request.family.c_str(), "Segoe UI", "Tahoma", "Arial", "Liberation Sans", "DejaVu Sans"}) {
        // The first pointer refers to the caller's request, so overwriting the copy does not
        // disturb it. An empty family is refused by open, and the search goes on with the next
        // name.
        attempt.family = family;
        if (auto face = Win32::GdiPlusFace::open(attempt, nullptr))
            return face;
    }
    return nullptr;
}

std::unique_ptr<FontFiles> FontFiles::create() {
    return std::make_unique<Win32::MemoryFonts>();
}

} // namespace Kit::Backend
