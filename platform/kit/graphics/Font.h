// Fonts of the system, and private ones that are loaded from memory.
#pragma once

#include "platform/kit/graphics/Path.h"

#include <memory>
#include <string>
#include <string_view>

namespace Kit {

namespace Backend {
class FontFiles;
class Typeface;
} // namespace Backend

enum FontStyle : int { kPlain = 0, kBold = 2, kItalic = 4, kUnderline = 8, kStrikeout = 16 };

enum class Alignment { Left, Centre, Right };

/// TrueType files that only this process sees. Fonts made from the collection may outlive it.
class FontCollection {
public:
    FontCollection();
    ~FontCollection();

    /// Keeps a copy of the bytes. False when they are no font.
    bool add(std::string_view bytes);

private:
    friend class Font;
    std::unique_ptr<Backend::FontFiles> files;
};

class Font {
public:
    /// `size` is the height of the em square in pixels and `style` a sum of FontStyle bits. The family is looked for,
    /// whatever its case, in `privateFonts` and then on the system; an unknown or empty one gives the system's plain
    /// sans serif. Null for a size outside 1..4096, and on a system without fonts.
    static std::unique_ptr<Font> create(std::string_view family, double size, int style = kPlain,
                                        const FontCollection* privateFonts = nullptr);
    ~Font();

    const std::string& getFamily() const { return family; }
    double getSize() const { return size; }
    int getStyle() const { return style; }

    double getAscent() const;
    double getDescent() const;
    double getTextWidth(std::string_view text) const;
    /// The outline of a line of text whose top left corner is (0, 0).
    Path getTextOutline(std::string_view text) const;

    Backend::Typeface& getTypeface() const { return *typeface; }

private:
    Font() = default;

    std::string family;
    double size = 0;
    int style = kPlain;
    std::unique_ptr<Backend::Typeface> typeface;
};

} // namespace Kit
