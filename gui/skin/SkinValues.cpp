// How the store turns the texts of properties into values.
#include "gui/skin/GuiProperties.h"

#include "engine/base/text/Ascii.h"
#include "engine/base/text/Numbers.h"

#include <charconv>
#include <cmath>

namespace Fendrel {
namespace {

/// The low 32 bits of the hexadecimal number that the text begins with.
std::optional<std::uint32_t> parseHex(std::string_view text) {
    // Up to sixteen digits fit, and the cast keeps the lower half: "1FFFFFFFF" gives 0xFFFFFFFF.
    // More significant digits overflow and give nothing, as does a text without a leading
    // hexadecimal digit.
    std::uint64_t number = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), number, 16).ec != std::errc{})
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// One way to write a point: what stands before the first number, what follows it directly, and
// whether the UI scale applies. A closing bracket is not checked.
struct PointForm {
    std::string_view opening;
    char separator = 0;
    bool scaled = true;
};

// Tried in this order until one matches. "(10, 20)" fails the first form because a ',' and not an
// 'x' follows the first number.
constexpr PointForm kPointForms[] = {{"", 'x', true}, {"(", ',', true}, {"", '*', true}, {"[", ',', false}};

std::optional<Kit::Point> matchPoint(std::string_view text, const PointForm& form, float scale) {
    if (!text.starts_with(form.opening))
        return std::nullopt;
    text = trimmed(text.substr(form.opening.size()));
    // The search starts at the second character, so that the sign in "-5x10" does not count as the
    // end of the number.
    const std::size_t firstEnd = text.find_first_not_of("0123456789", 1);
    if (firstEnd == text.npos || text[firstEnd] != form.separator)
        return std::nullopt;
    // The whole rest is passed, since only the number at its beginning is read: from "10x20" this
    // gives 10, and the next line gives 20.
    const std::optional<int> x = parseInt(text);
    const std::optional<int> y = parseInt(text.substr(firstEnd + 1));
    if (!x || !y)
        return std::nullopt;
    const auto coordinate = [&](int number) {
        // At a scale of 1.5, "5x10" gives 7.5 and 15 without rounding, while "[5, 10]" stays 5 and
        // 10.
        return form.scaled ? double{static_cast<float>(number) * scale} : static_cast<double>(number);
    };
    return Kit::Point{coordinate(*x), coordinate(*y)};
}

// Only these four spellings count. Any other, such as "True" or "1", gives the fallback.
bool parseBool(std::string_view text, bool fallback) {
    if (text == "true" || text == "TRUE")
        return true;
    return text != "false" && text != "FALSE" && fallback;
}

} // namespace

int GuiProperties::parseInt(std::string_view text) {
    // All 32 bits are used, so "0xFFFFFFFF" gives -1. The prefix has to be in lower case.
    if (text.starts_with("0x"))
        return static_cast<int>(parseHex(text.substr(2)).value_or(0));
    // The qualification is needed: without it the name would mean this member function, which
    // returns a plain int.
    return Fendrel::parseInt(text).value_or(0);
}

float GuiProperties::parseFloat(std::string_view text) {
    const float number = Fendrel::parseFloat(text).value_or(0.0f);
    // Keeps infinity and NaN out of the sizes and values that are computed from the skin.
    return std::isfinite(number) ? number : 0.0f;
}

Kit::Point GuiProperties::parsePoint(std::string_view text) {
    for (const PointForm& form : kPointForms)
        if (const auto point = matchPoint(text, form, getScaling()))
            return *point;
    return {};
}

// The comparison is exact, and every text other than these two means left.
Kit::Alignment GuiProperties::parseAlignment(std::string_view text) {
    if (text == "center")
        return Kit::Alignment::Centre;
    return text == "right" ? Kit::Alignment::Right : Kit::Alignment::Left;
}

Kit::Color GuiProperties::parseHexColor(std::string_view text) {
    const auto number = text.starts_with('#') ? parseHex(text.substr(1)) : std::nullopt;
    if (!number)
        return getErrorColor();
    // The length decides, not the number: "#112233" is shifted to 0x112233FF and so is opaque,
    // while "#11223380" already carries its alpha of 0x80.
    const bool hasAlpha = text.size() > std::string_view("#RRGGBB").size();
    const std::uint32_t rgba = hasAlpha ? *number : *number << 8 | 0xFF;
    const auto byte = [rgba](int shift) { return static_cast<std::uint8_t>(rgba >> shift); };
    return {byte(24), byte(16), byte(8), byte(0)};
}

Kit::Color GuiProperties::parseColorName(std::string_view text) const {
    if (text.starts_with('#'))
        return parseHexColor(text);
    const std::string name = toUpperAscii(text);
    // Tested before the table, so a key "NONE" there has no effect.
    if (name == "NONE")
        return Kit::kTransparent;
    const std::string* hex = colorTable.find(name);
    // The table's text has to be hexadecimal. The name of another colour is not followed and gives
    // the error colour.
    return hex ? parseHexColor(*hex) : getErrorColor();
}

// "tl" gives 1 + 8 = 9. Order and repetition do not matter, and other letters are ignored, so a
// text without any of the four gives 0, no side at all.
int GuiProperties::parseBorderSides(std::string_view text) {
    if (text.empty())
        return kAllSides;
    const auto side = [text](char letter, int bit) { return text.find(letter) == text.npos ? 0 : bit; };
    return side('t', kTopSide) | side('r', kRightSide) | side('b', kBottomSide) | side('l', kLeftSide);
}

// The type asked for picks the parser. The fallback is for a missing or empty text; one that is
// there but makes no sense gives the parser's own default, so "abc" read as an int is 0 whatever
// the fallback. Only bool still uses the fallback then.
template <SkinValue T>
T GuiProperties::getValue(const std::string& key, T fallback) {
    if constexpr (std::same_as<T, Kit::Rect>) {
        // The key itself is never looked up. Each half goes through the point branch, so a skin
        // can set the size alone.
        return Kit::Rect::at(getValue(key + ".position", fallback.topLeft()), getValue(key + ".size", fallback.size()));
    } else {
        const std::string* text = find(key);
        // For text, empty is a real value: with it a skin can override a fallback that is not
        // empty.
        if (!text || (text->empty() && !std::same_as<T, std::string>))
            return fallback;

        if constexpr (std::same_as<T, int>)
            return parseInt(*text);
        else if constexpr (std::same_as<T, float>)
            return parseFloat(*text);
        else if constexpr (std::same_as<T, bool>)
            return parseBool(*text, fallback);
        else if constexpr (std::same_as<T, Kit::Color>)
            return parseColorName(*text);
        else if constexpr (std::same_as<T, Kit::Point>)
            return parsePoint(*text);
        else if constexpr (std::same_as<T, Kit::Alignment>)
            return parseAlignment(*text);
        else if constexpr (std::same_as<T, const Kit::Bitmap*>)
            return getBitmapByName(*text);
        else if constexpr (std::same_as<T, const Kit::Font*>)
            return getFontBySpec(*text);
        else
            return *text;
    }
}

// The body above is not in the header, so other sources link against these instantiations. A type
// added to SkinValue needs its line here too, or its first use elsewhere fails to link.
template int GuiProperties::getValue(const std::string&, int);
template float GuiProperties::getValue(const std::string&, float);
template bool GuiProperties::getValue(const std::string&, bool);
template std::string GuiProperties::getValue(const std::string&, std::string);
template Kit::Color GuiProperties::getValue(const std::string&, Kit::Color);
template Kit::Point GuiProperties::getValue(const std::string&, Kit::Point);
template Kit::Rect GuiProperties::getValue(const std::string&, Kit::Rect);
template Kit::Alignment GuiProperties::getValue(const std::string&, Kit::Alignment);
template const Kit::Bitmap* GuiProperties::getValue(const std::string&, const Kit::Bitmap*);
template const Kit::Font* GuiProperties::getValue(const std::string&, const Kit::Font*);

} // namespace Fendrel
