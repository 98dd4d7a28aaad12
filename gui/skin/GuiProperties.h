// The skin: the merged properties of the process, and the bitmaps and fonts that they name. It outlives every editor.
// Widgets read it through SkinClass. GUI thread only.
#pragma once

#include "gui/skin/PropertiesLoader.h"
#include "platform/kit/graphics/Bitmap.h"
#include "platform/kit/graphics/Font.h"

#include <concepts>
#include <functional>
#include <map>

namespace Fendrel {

/// A sum of these bits names the sides of a border.
enum BorderSide : int { kTopSide = 1, kRightSide = 2, kBottomSide = 4, kLeftSide = 8, kAllSides = 15 };

template <typename T, typename... Types>
concept OneOf = (std::same_as<T, Types> || ...);

template <typename T>
concept SkinValue = OneOf<T, int, float, bool, std::string, Kit::Color, Kit::Point, Kit::Rect, Kit::Alignment,
                          const Kit::Bitmap*, const Kit::Font*>;

inline constexpr const Kit::Bitmap* kNoBitmap = nullptr;

constexpr Kit::Rect makeUnitRect() {
    return {0, 0, 1, 1};
}

class GuiProperties : public PropertiesLoader {
public:
    /// Made on first use, and freed with the last plug-in.
    static GuiProperties& instance();
    /// Reads the skin folder, when one is set.
    GuiProperties();

    // Settings of the process, to be made before the first use of the store.

    /// Empty for none.
    static void setSkinFolder(std::string_view folder);
    /// `bitmapFolder` goes in front of the names of bitmap files, so it ends with a separator unless it is empty.
    static void setScaling(float scale, std::string_view bitmapFolder);
    static float getScaling();
    static const std::string& getBitmapFolder();

    /// Merges the ".properties" files at or below `path` whose stems are accepted, depth first and by name.
    void mergeProperties(const std::string& path, const std::function<bool(const std::string& stem)>& accepts);

    /// The value of a full key. A missing key gives `fallback`, and so does an empty value of any type but text. A
    /// rectangle is made of the points "<key>.position" and "<key>.size", which fall back separately.
    template <SkinValue T>
    T getValue(const std::string& key, T fallback);

    // Bitmaps and fonts belong to the store. What could not be loaded is null, and is tried again at the next request.

    /// The case of the name does not matter, and "none" names no bitmap.
    const Kit::Bitmap* getBitmapByName(std::string_view name);
    /// The first bitmap of a name stays.
    const Kit::Bitmap* registerBitmapData(std::string_view name, std::string_view png);
    /// Words joined by '-': the family, then a size, "bold", "italic", "underline" and "strikeout" in any order. A
    /// family that begins with '@' is one of the registered fonts.
    const Kit::Font* getFontBySpec(const std::string& spec);
    const Kit::Font* getDefaultFont() { return getFontBySpec("arial-12"); }
    /// Registers the ".ttf" files of the sub-folder "fonts".
    void loadFonts(const std::string& folder);
    void addFontFile(const std::string& path);
    /// Replaces an earlier file of that name. Does nothing once a font has been asked for.
    void registerFontData(std::string_view name, std::string_view bytes);

    // Parsers. None of them fails: a text without a value gives zero, or the error colour.

    static constexpr Kit::Color getErrorColor() { return {255, 0, 255, 255}; }
    /// Decimal, or hexadecimal after "0x".
    static int parseInt(std::string_view text);
    static float parseFloat(std::string_view text);
    /// "10x20", "(10, 20)" and "10*20" are scaled, "[10, 20]" is not.
    static Kit::Point parsePoint(std::string_view text);
    static Kit::Alignment parseAlignment(std::string_view text);
    /// "#RRGGBB" or "#RRGGBBAA".
    static Kit::Color parseHexColor(std::string_view text);
    /// A hexadecimal colour, "none", or a name whose upper-case form is a key of "colors.properties".
    Kit::Color parseColorName(std::string_view text) const;
    /// The letters 't', 'r', 'b' and 'l'. The empty text stands for all sides.
    static int parseBorderSides(std::string_view text);

private:
    static const std::string& getSkinFolder();

    PropertiesLoader colorTable;
    std::unordered_map<std::string, std::unique_ptr<Kit::Bitmap>> bitmaps;
    /// By name, until the next font is made.
    std::map<std::string, std::string> pendingFontFiles;
    Kit::FontCollection privateFonts;
    std::unordered_map<std::string, std::unique_ptr<Kit::Font>> fonts;
};

} // namespace Fendrel
