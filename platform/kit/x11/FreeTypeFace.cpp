#include "platform/kit/x11/FreeTypeFace.h"

#include "platform/kit/graphics/Utf8.h"

#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <cmath>
#include <mutex>
#include <strings.h>

namespace Kit::X11 {
namespace {

constexpr double kUnitsPerPixel = 64;

/// A configuration of our own, shared by the faces alive. The process-wide one could never be freed, since the host
/// may use it too.
std::shared_ptr<FcConfig> installedFonts() {
    static std::mutex mutex;
    // Weak, so that the configuration goes with the last Source that holds it. A later request
    // loads it anew.
    static std::weak_ptr<FcConfig> shared;

    const std::scoped_lock lock(mutex);
    std::shared_ptr<FcConfig> config = shared.lock();
    if (FcConfig* loaded = config ? nullptr : FcInitLoadConfigAndFonts())
        shared = config = std::shared_ptr<FcConfig>(loaded, FcConfigDestroy);
    return config;
}

/// The installed font nearest to the request; with a `character`, one that has it.
std::optional<FreeTypeFace::Source> findSystemFont(const Backend::FontRequest& request, char32_t character = 0) {
    const std::shared_ptr<FcConfig> config = installedFonts();
    if (!config)
        return std::nullopt;
    using Pattern = Handle<FcPattern, FcPatternDestroy>;
    const Pattern wanted(FcPatternCreate());
    // Families are tried in the order in which they are added. An empty name is left out, and
    // "sans-serif" remains as the general choice.
    for (const char* family : {request.family.c_str(), "sans-serif"})
        if (*family)
            FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(wanted.get(), FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(wanted.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(wanted.get(), FC_SCALABLE, FcTrue);
    const Handle<FcCharSet, FcCharSetDestroy> characters(FcCharSetCreate());
    if (character) {
        FcCharSetAddChar(characters.get(), character);
        FcPatternAddCharSet(wanted.get(), FC_CHARSET, characters.get());
    }
    // Applies the user's font rules and then the defaults; FcFontMatch() expects both to have been
    // done.
    FcConfigSubstitute(config.get(), wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());

    FcResult result = FcResultNoMatch;
    const Pattern found(FcFontMatch(config.get(), wanted.get(), &result));
    FcChar8* path = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FILE, 0, &path) != FcResultMatch)
        return std::nullopt;
    FcCharSet* offered = nullptr;
    // The match is merely the nearest font and may still lack the character, so its own character
    // set decides.
    if (character && (FcPatternGetCharSet(found.get(), FC_CHARSET, 0, &offered) != FcResultMatch ||
                      !FcCharSetHasChar(offered, character)))
        return std::nullopt;
    int index = 0;
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
    // `path` belongs to `found`, so it is copied here, before that pattern is freed.
    return FreeTypeFace::Source{reinterpret_cast<const char*>(path), nullptr, index, config};
}

/// Receives a glyph's outline from FreeType.
struct OutlineTracer {
    Path& path;
    Point origin;
    Point current;

    Point toPoint(const FT_Vector* vector) const {
        // FreeType counts in 64ths of a pixel with y upward, whereas our y grows downward: (128,
        // 64) is 2 to the right and 1 above the origin.
        return origin + Point{vector->x / kUnitsPerPixel, -vector->y / kUnitsPerPixel};
    }

    static int move(const FT_Vector* to, void* user) {
        auto& self = *static_cast<OutlineTracer*>(user);
        // Ends the previous contour, since FreeType reports no closing itself. The last contour is
        // closed by outline().
        self.path.close();
        self.path.moveTo(self.current = self.toPoint(to));
        return 0;
    }

    static int line(const FT_Vector* to, void* user) {
        auto& self = *static_cast<OutlineTracer*>(user);
        self.path.lineTo(self.current = self.toPoint(to));
        return 0;
    }

    static int quadratic(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto& self = *static_cast<OutlineTracer*>(user);
        // A path has just cubic curves. Each new control point lies two thirds of the way from an
        // end to the old one: from 0 over 3 to 6, `pull` is 2 and the control points are 2 and 4.
        const Point pull = self.toPoint(control) * (2.0 / 3);
        const Point end = self.toPoint(to);
        self.path.curveTo(self.current * (1.0 / 3) + pull, end * (1.0 / 3) + pull, end);
        self.current = end;
        return 0;
    }

    static int cubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
        auto& self = *static_cast<OutlineTracer*>(user);
        self.path.curveTo(self.toPoint(control1), self.toPoint(control2), self.current = self.toPoint(to));
        return 0;
    }
};

// Keeps fonts given as bytes and opens the one that suits a request best. Faces share the stored
// bytes through the Source, because FreeType reads from them for as long as a face exists.
class MemoryFonts final : public Backend::FontFiles {
public:
    bool add(std::string_view bytes) override {
        const FreeTypeFace::Source source{{}, std::make_shared<const std::string>(bytes), 0, nullptr};
        // Opened on trial, to learn whether FreeType accepts the bytes and to read family and
        // style; the size has no influence on those.
        const auto face = FreeTypeFace::open(source, {.family = {}, .size = 12});
        if (face)
            files.push_back({source, std::string(face->getFamily()), face->isBold(), face->isItalic()});
        return face != nullptr;
    }

    std::unique_ptr<Backend::Typeface> open(const Backend::FontRequest& request) override {
        // Counts the differing styles, from 0 to 2. For bold italic, a bold file (1) beats a
        // regular one (2), and load() adds the missing slant. Among equals the file added first
        // wins, and an unknown family gives null.
        const auto mismatch = [&](const File& file) {
            return (file.bold != request.bold) + (file.italic != request.italic);
        };
        const File* best = nullptr;
        for (const File& file : files)
            if (strcasecmp(file.family.c_str(), request.family.c_str()) == 0 &&
                (!best || mismatch(file) < mismatch(*best)))
                best = &file;
        return best ? FreeTypeFace::open(best->source, request) : nullptr;
    }

private:
    struct File {
        FreeTypeFace::Source source;
        std::string family;
        bool bold = false;
        bool italic = false;
    };

    std::vector<File> files;
};

} // namespace

std::unique_ptr<FreeTypeFace> FreeTypeFace::open(const Source& source, const Backend::FontRequest& request) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return nullptr;
    // Each typeface has a FreeType library of its own, so typefaces share no FreeType state. The
    // request must be stored before addFace(), which reads the size from it.
    auto typeface = std::make_unique<FreeTypeFace>();
    typeface->library.reset(library);
    typeface->request = request;
    return typeface->addFace(source) ? std::move(typeface) : nullptr;
}

FT_Face FreeTypeFace::addFace(const Source& source) {
    FT_Face face = nullptr;
    const FT_Error error =
        source.bytes ? FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(source.bytes->data()),
                                          static_cast<FT_Long>(source.bytes->size()), source.index, &face)
                     : FT_New_Face(library.get(), source.path.c_str(), source.index, &face);
    if (error != 0)
        return nullptr;
    constexpr FT_UInt kOnePointPerPixel = 72;
    if (!FT_IS_SCALABLE(face) ||
        FT_Set_Char_Size(face, 0, std::lround(request.size * kUnitsPerPixel), 0, kOnePointPerPixel) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    // Icon fonts often have only a symbol table, which FreeType does not select by itself.
    if (!face->charmap && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    // Keeps the font's bytes and the configuration alive along with the face.
    sources.push_back(source);
    return faces.emplace_back(face);
}

std::string_view FreeTypeFace::getFamily() const {
    return faces.front()->family_name ? faces.front()->family_name : "";
}

double FreeTypeFace::getAscent() const {
    // Scales from the font's design units: a size of 10 with an ascender of 800 in an em of 1000
    // gives 8.
    return request.size * faces.front()->ascender / faces.front()->units_per_EM;
}

double FreeTypeFace::getDescent() const {
    // The descender is normally negative, so the sign is turned: -200 of 1000 gives 2 at a size of
    // 10.
    return -request.size * faces.front()->descender / faces.front()->units_per_EM;
}

FT_Face FreeTypeFace::faceWith(char32_t character) {
    for (const FT_Face face : faces)
        if (FT_Get_Char_Index(face, character) != 0)
            return face;
    const auto source = findSystemFont(request, character);
    const FT_Face standIn = source ? addFace(*source) : nullptr;
    return standIn ? standIn : faces.front();
}

// The result is the face's single glyph slot, so it must be used before the next load from that
// face. Bitmaps are refused because thickening, slanting and tracing work on outlines.
FT_GlyphSlot FreeTypeFace::load(const Glyph& glyph, FT_Int32 flags) const {
    if (FT_Load_Glyph(glyph.face, glyph.index, flags | FT_LOAD_NO_BITMAP) != 0)
        return nullptr;
    if (request.bold && !(glyph.face->style_flags & FT_STYLE_FLAG_BOLD))
        FT_GlyphSlot_Embolden(glyph.face->glyph);
    if (request.italic && !(glyph.face->style_flags & FT_STYLE_FLAG_ITALIC))
        FT_GlyphSlot_Oblique(glyph.face->glyph);
    return glyph.face->glyph;
}

FreeTypeFace::Glyph& FreeTypeFace::glyphOf(char32_t character) {
    // layOut() collects pointers to these entries while it adds more, so the container must not
    // move them.
    const auto [entry, isNew] = glyphs.try_emplace(character);
    Glyph& glyph = entry->second;
    if (isNew) {
        constexpr char32_t kSymbolPage = 0xF000;
        const FT_CharMap map = faces.front()->charmap;
        // Symbol fonts have their characters from 0xF000 on: "A", 0x41, is looked up as 0xF041.
        // The cache still uses the original character as its key.
        if (map && map->encoding == FT_ENCODING_MS_SYMBOL && character < 0x100)
            character += kSymbolPage;
        glyph.face = faceWith(character);
        glyph.index = FT_Get_Char_Index(glyph.face, character);
        // Without hinting the advance can be a fraction of a pixel and suits the shapes from
        // outline(), which loads the same way.
        if (const FT_GlyphSlot slot = load(glyph, FT_LOAD_NO_HINTING))
            glyph.advance = slot->advance.x / kUnitsPerPixel;
    }
    return glyph;
}

std::vector<FreeTypeFace::PlacedGlyph> FreeTypeFace::layOut(std::string_view text) {
    std::vector<PlacedGlyph> line;
    // UTF-8 needs at least one byte per character, so this is normally room enough.
    line.reserve(text.size());
    double x = 0;
    for (const char32_t character : decodeUtf8(text)) {
        // Control characters such as tabs and line breaks are laid out as a space.
        Glyph& glyph = glyphOf(std::max(character, U' '));
        line.push_back({&glyph, x});
        x += glyph.advance;
    }
    return line;
}

double FreeTypeFace::measure(std::string_view text) {
    const auto line = layOut(text);
    // The last glyph's start plus its advance, so a space at the end counts towards the width.
    return line.empty() ? 0 : line.back().x + line.back().glyph->advance;
}

Path FreeTypeFace::outline(std::string_view text, Point baseline) {
    constexpr FT_Outline_Funcs kCallbacks{
        OutlineTracer::move, OutlineTracer::line, OutlineTracer::quadratic, OutlineTracer::cubic, 0, 0};
    Path path;
    for (const auto& [glyph, x] : layOut(text)) {
        OutlineTracer tracer{path, baseline + Point{x, 0}, {}};
        if (const FT_GlyphSlot slot = load(*glyph, FT_LOAD_NO_HINTING))
            FT_Outline_Decompose(&slot->outline, &kCallbacks, &tracer);
    }
    path.close();
    return path;
}

FreeTypeFace::Mask& FreeTypeFace::maskOf(Glyph& glyph, bool antialiased) {
    std::optional<Mask>& cached = glyph.masks[antialiased];
    if (cached)
        return *cached;

    // Stored before rendering, so a glyph that fails keeps its empty mask and is not tried again.
    Mask& mask = cached.emplace(Mask{});
    const FT_GlyphSlot slot = load(glyph, antialiased ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO);
    if (!slot || FT_Render_Glyph(slot, antialiased ? FT_RENDER_MODE_LIGHT : FT_RENDER_MODE_MONO) != 0)
        return mask;

    mask.left = slot->bitmap_left;
    // FreeType measures the top row upward from the baseline; the sign is turned for a y that
    // grows downward.
    mask.top = -slot->bitmap_top;
    mask.width = static_cast<int>(slot->bitmap.width);
    mask.height = static_cast<int>(slot->bitmap.rows);
    // Rounds rows up to a multiple of four bytes: a width of 13 gives 16. The padding stays 0.
    mask.stride = (mask.width + 3) / 4 * 4;
    mask.coverage.resize(static_cast<std::size_t>(mask.stride) * mask.height);
    for (int y = 0; y < mask.height; ++y) {
        const unsigned char* row = slot->bitmap.buffer + y * slot->bitmap.pitch;
        // A monochrome row holds eight pixels per byte, the leftmost in the highest bit: pixel 10
        // is bit 5 of byte 1. Its 0 or 1 becomes 0 or 255, so both kinds of mask use the same
        // scale.
        for (int x = 0; x < mask.width; ++x)
            mask.coverage[y * mask.stride + x] = antialiased ? row[x] : (row[x / 8] >> (7 - x % 8) & 1) * 255;
    }
    return mask;
}

} // namespace Kit::X11

namespace Kit::Backend {

std::unique_ptr<Typeface> Typeface::fromSystem(const FontRequest& request) {
    // No character is asked for here, so the nearest font will do; gaps are filled later by
    // faceWith().
    const auto source = X11::findSystemFont(request);
    return source ? X11::FreeTypeFace::open(*source, request) : nullptr;
}

std::unique_ptr<FontFiles> FontFiles::create() {
    return std::make_unique<X11::MemoryFonts>();
}

} // namespace Kit::Backend
