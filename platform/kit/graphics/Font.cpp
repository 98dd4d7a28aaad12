/*
 * Finds a typeface for a family, size and style, first among private files and then on the system,
 * and passes measuring and outlining on to it. A font that create returns always has a typeface,
 * so the other methods use it unchecked.
 */
#include "platform/kit/graphics/Font.h"

#include "platform/kit/graphics/Backend.h"

namespace Kit {

FontCollection::FontCollection() : files(Backend::FontFiles::create()) {}

// Defaulted here because deleting the files needs the complete class, which the header only
// declares.
FontCollection::~FontCollection() = default;

bool FontCollection::add(std::string_view bytes) {
    return !bytes.empty() && files->add(bytes);
}

std::unique_ptr<Font> Font::create(std::string_view family, double size, int style,
                                   const FontCollection* privateFonts) {
    constexpr double kMaxSize = 4096;
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(size >= 1 && size <= kMaxSize))
        return nullptr;

    std::unique_ptr<Font> font(new Font);
    font->family = family;
    font->size = size;
    font->style = style;
    // Underline and strikeout play no part in the choice of a typeface.
    const Backend::FontRequest request{font->family, size, (style & kBold) != 0, (style & kItalic) != 0};
    if (privateFonts)
        font->typeface = privateFonts->files->open(request);
    if (!font->typeface)
        font->typeface = Backend::Typeface::fromSystem(request);
    return font->typeface ? std::move(font) : nullptr;
}

Font::~Font() = default;

double Font::getAscent() const {
    return typeface->getAscent();
}

double Font::getDescent() const {
    return typeface->getDescent();
}

double Font::getTextWidth(std::string_view text) const {
    return text.empty() ? 0 : typeface->measure(text);
}

Path Font::getTextOutline(std::string_view text) const {
    return typeface->outline(text, {0, getAscent()});
}

} // namespace Kit
