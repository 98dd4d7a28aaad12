// The store's bitmaps and fonts.
#include "gui/skin/GuiProperties.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/text/Ascii.h"
#include "engine/base/text/Numbers.h"
#include "platform/os/Files.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Fendrel {
namespace {

// Compared with names already in lower case, so it must be lower case itself.
constexpr std::string_view kNoBitmapName = "none";
constexpr int kDefaultFontSize = 12;
constexpr int kFontSizeLimit = 1 << 16;

constexpr std::pair<std::string_view, int> kStyleWords[] = {
    {"bold", Kit::kBold},
    {"italic", Kit::kItalic},
    {"underline", Kit::kUnderline},
    {"strikeout", Kit::kStrikeout},
};

// The family is a view into the parsed text and must not outlive it.
struct FontSpec {
    std::string_view family;
    int size = kDefaultFontSize;
    int style = Kit::kPlain;
};

// At a scale of 1.5, "arial-14-bold" gives the family "arial", size 21 and the bold bit. Unknown
// words are passed over, and of two sizes the later one counts.
FontSpec parseFontSpec(std::string_view text, float scale) {
    FontSpec spec{.family = text.substr(0, text.find('-'))};
    text.remove_prefix(spec.family.size());
    while (!text.empty()) {
        // Removes the '-'. The family and each word end just before one, so a text that is not
        // empty begins with it here.
        text.remove_prefix(1);
        const std::string_view word = text.substr(0, text.find('-'));
        text.remove_prefix(word.size());
        if (const auto size = parseFloat(word); size && std::isfinite(*size))
            spec.size = Dsp::truncateTo(*size * scale, 0, kFontSizeLimit);
        for (const auto& [name, bit] : kStyleWords)
            if (word == name)
                spec.style |= bit;
    }
    return spec;
}

/// Skins are written on Windows too, and every system understands the forward slash.
std::string withForwardSlashes(std::string path) {
    std::ranges::replace(path, '\\', '/');
    return path;
}

} // namespace

const Kit::Bitmap* GuiProperties::getBitmapByName(std::string_view name) {
    const std::string key = toLowerAscii(name);
    if (key.empty() || key == kNoBitmapName)
        return nullptr;
    // An entry can hold null after data that gave no bitmap. Such an entry does not count as
    // found, which leads to another attempt.
    if (const auto found = bitmaps.find(key); found != bitmaps.end() && found->second)
        return found->second.get();

    const bool hasDrive = key.size() > 1 && key[1] == ':';
    if (!hasDrive && getSkinFolder().empty())
        return nullptr;
    // Only the map uses the lower-case key for relative names; the file is opened with the case as
    // written, which matters on some file systems. With the skin folder "skin/" and the bitmap
    // folder "big\", "Knob.png" is read from "skin/big/Knob.png".
    const auto png =
        readWholeFile(hasDrive ? key : getSkinFolder() + withForwardSlashes(getBitmapFolder() + std::string(name)));
    return png ? registerBitmapData(name, *png) : nullptr;
}

const Kit::Bitmap* GuiProperties::registerBitmapData(std::string_view name, std::string_view png) {
    const std::string key = toLowerAscii(name);
    if (key == kNoBitmapName)
        return nullptr;
    // The entry is made even if decoding fails, and a later call can then fill it. Callers may
    // keep the pointer, since the map owns the bitmap through a unique_ptr and rehashing does not
    // move it.
    auto& bitmap = bitmaps[key];
    if (!bitmap)
        bitmap = Kit::Bitmap::fromPng(png);
    return bitmap.get();
}

const Kit::Font* GuiProperties::getFontBySpec(const std::string& spec) {
    // This adds the entry before the font exists, so from here on registerFontData finds the map
    // filled and does nothing, even if no font can be made.
    auto& font = fonts[spec];
    if (font)
        return font.get();

    // The exchange empties the list, so no file is added twice. Files that loadFonts finds later
    // wait for the next new font.
    for (const auto& [name, bytes] : std::exchange(pendingFontFiles, {}))
        privateFonts.add(bytes);
    const auto [family, size, style] = parseFontSpec(spec, getScaling());
    font = family.starts_with('@') ? Kit::Font::create(family.substr(1), size, style, &privateFonts)
                                   : Kit::Font::create(family, size, style);
    return font.get();
}

void GuiProperties::addFontFile(const std::string& path) {
    // Keyed by the full path, so equal file names in different folders do not replace each other.
    if (auto bytes = readWholeFile(path))
        pendingFontFiles[path] = std::move(*bytes);
}

void GuiProperties::registerFontData(std::string_view name, std::string_view bytes) {
    if (fonts.empty())
        pendingFontFiles[std::string(name)] = bytes;
}

} // namespace Fendrel
