// Glyphs straight from FreeType. Cairo's font layer is avoided on purpose: its process-wide caches would keep faces,
// and callbacks into this library, alive after the library has been unloaded.
#pragma once

#include "platform/kit/Handle.h"
#include "platform/kit/graphics/Backend.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unordered_map>

namespace Kit::X11 {

class FreeTypeFace final : public Backend::Typeface {
public:
    /// A file of the system when `bytes` is null.
    struct Source {
        std::string path;
        std::shared_ptr<const std::string> bytes;
        long index = 0;
        /// The list that it was found in, kept to spare the next search the loading.
        std::shared_ptr<FcConfig> catalogue;
    };

    /// How much of each pixel a glyph covers. Rows are `stride` bytes apart, a multiple of 4.
    struct Mask {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        int stride = 0;
        std::vector<unsigned char> coverage;
    };

    struct Glyph {
        FT_Face face = nullptr;
        FT_UInt index = 0;
        double advance = 0;
        /// The aliased and the antialiased image, made when first drawn.
        std::array<std::optional<Mask>, 2> masks;
    };

    struct PlacedGlyph {
        Glyph* glyph = nullptr;
        double x = 0;
    };

    static std::unique_ptr<FreeTypeFace> open(const Source& source, const Backend::FontRequest& request);

    double getAscent() const override;
    double getDescent() const override;
    double measure(std::string_view text) override;
    Path outline(std::string_view text, Point baseline) override;

    std::vector<PlacedGlyph> layOut(std::string_view text);
    Mask& maskOf(Glyph& glyph, bool antialiased);

    std::string_view getFamily() const;
    bool isBold() const { return faces.front()->style_flags & FT_STYLE_FLAG_BOLD; }
    bool isItalic() const { return faces.front()->style_flags & FT_STYLE_FLAG_ITALIC; }

private:
    FT_Face addFace(const Source& source);
    FT_Face faceWith(char32_t character);
    Glyph& glyphOf(char32_t character);
    FT_GlyphSlot load(const Glyph& glyph, FT_Int32 flags) const;

    Backend::FontRequest request;
    std::vector<Source> sources;
    /// A library of its own lets a message window on another thread use its font meanwhile. It owns the faces.
    Handle<FT_LibraryRec_, FT_Done_FreeType> library;
    /// The face asked for, then those that stand in for characters that it lacks.
    std::vector<FT_Face> faces;
    std::unordered_map<char32_t, Glyph> glyphs;
};

} // namespace Kit::X11
