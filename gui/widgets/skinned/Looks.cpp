/*
 * Reads skin classes into the property structs of containers, boxes, texts, sliders and knobs.
 * ClassLook and ItemLook offer nearly the same set of functions, and most of them call a shared
 * read function with their Level. That function takes plain keys straight from the skin and passes
 * the others to Reader, which picks scaling and fallback by level. Fields that the levels read in
 * different ways, or that one of them lacks, are filled in afterwards by the namespace's own
 * function. Nothing is kept between calls.
 */
#include "gui/widgets/skinned/Looks.h"

namespace Fendrel {
namespace {

using Kit::Color;
using Kit::kTransparent;
using Kit::Point;

/// A count beyond this is a mistake in the skin, and must not exhaust the memory.
constexpr int kMostPolygonPoints = 4096;

// Tells the shared functions which namespace is asking. It affects scaling, colour fallback and a
// few defaults, while the key names stay the same.
enum class Level { Class, Item };

/// Reads the keys on whose form the two levels differ.
class Reader {
public:
    Reader(const SkinClass& skinClass, Level level) : skin(skinClass), forItem(level == Level::Item) {}

    /// Scaled for items.
    int size(std::string_view key, int fallback) const {
        return forItem ? skin.getScaledInt(key, fallback) : skin.get(key, fallback);
    }
    /// The sizes "<key>X" and "<key>Y".
    Point inset(const std::string& key) const {
        // "arcInset" reads "arcInsetX" and "arcInsetY". Each is a whole number, scaled by itself
        // for items, and 0 when absent.
        return {static_cast<double>(size(key + 'X', 0)), static_cast<double>(size(key + 'Y', 0))};
    }
    /// Items inherit it, and show its absence in the error colour. For the others it is then transparent.
    Color color(std::string_view key) const {
        return forItem ? skin.getWithFallback<Color>(key) : skin.get(key, kTransparent);
    }

private:
    // Held by reference, so a Reader must not outlive the skin class it was made from. The
    // functions below use it as a local.
    const SkinClass& skin;
    bool forItem = false;
};

const Kit::Font* readFont(const SkinClass& skin) {
    return skin.getWithFallback<const Kit::Font*>("font");
}

// The width depends on the level, but the colour does not: a missing one is transparent for items
// as well.
IBorderDrawer::IBorderProperties readBorder(const SkinClass& skin, Level level) {
    // Designated initialisers must follow the order in which the struct declares its members, here
    // and in the functions below.
    return {.color = skin.get("borderColor", kTransparent),
            .width = Reader(skin, level).size("border", 0),
            .sides = GuiProperties::parseBorderSides(skin.getString("borderMask"))};
}

// Takes no level, since none of these keys is scaled or inherited. By default the overlay goes
// over the children and the border does not. The key names are what skins have to contain,
// spelling included.
OverlayedContainer::IProperties readContainer(const SkinClass& skin) {
    return {.backgroundBitmap = skin.getBitmap("backgroundBitmap"),
            .overlayBitmap = skin.getBitmap("overlayBitmap"),
            .backgroundColor = skin.get("backgroundColor", kTransparent),
            .overlayOverChildren = skin.get("overlayOverChilds", true),
            .borderOverChildren = skin.get("borderOverChilds", false),
            .stretchBackgroundBitmap = skin.get("stretchBackgroundBitmap", true)};
}

// Leaves borderWidth and borderSides to the callers: ClassLook reads both, and ItemLook sets the
// width in its own way.
AbstractVectorBox::IProperties readBox(const SkinClass& skin, Level level) {
    const Reader read(skin, level);
    // Read first because it is also the default foreground: a skin that sets just a red border
    // gets a red foreground too.
    const Color borderColor = read.color("borderColor");
    return {.font = readFont(skin),
            .backgroundBitmap = skin.getBitmap("backgroundBitmap"),
            .borderColor = borderColor,
            .backgroundColor = read.color("backgroundColor"),
            .foregroundColor = skin.get("foregroundColor", borderColor),
            .radius = read.size("radius", 0)};
}

// Of the three, the padding alone is scaled for items; textPosition is taken as written at both
// levels.
TextProperties readText(const SkinClass& skin, Level level) {
    return {.align = skin.get("align", Kit::Alignment::Centre),
            .textPosition = skin.get("textPosition", Point{}),
            .horizontalPadding = Reader(skin, level).size("horizontalPadding", 0)};
}

// Apart from fillColor, the colours here are inherited at both levels. A class without a fill
// colour therefore gets a transparent fill, while its missing border colour goes through the
// fallback. Items ignore "textPosition" and use the default point.
AbstractSlider::IProperties readSlider(const SkinClass& skin, Level level) {
    const Reader read(skin, level);
    return {.handleBitmap = skin.getBitmap("handleBitmap"),
            .handleBitmapShadow = skin.getBitmap("handleBitmapShadow"),
            .backgroundBitmap = skin.getBitmap("backgroundBitmap"),
            .fillBitmap = skin.getBitmap("fillBitmap"),
            .borderColor = skin.getWithFallback<Color>("borderColor"),
            .backgroundColor = skin.getWithFallback<Color>("backgroundColor"),
            .fillColor = read.color("fillColor"),
            .handleBorderColor = skin.getWithFallback<Color>("handleBorderColor"),
            .handleBackgroundColor = skin.getWithFallback<Color>("handleBackgroundColor"),
            .font = readFont(skin),
            .textColor = skin.getWithFallback<Color>("textColor"),
            .textAlign = skin.get("textAlign", Kit::Alignment::Left),
            .textPosition = level == Level::Class ? skin.get("textPosition", Point{}) : Point{},
            .borderWidth = read.size("borderWidth", 1),
            .handleBorderWidth = read.size("handleBorderWidth", 1)};
}

// Without a "handleRange" the handle may use an area as large as the skin's bounds. The strip's
// sizes are scaled for items, but an explicit range is taken as written.
AbstractSlider::IGlobalProperties readSliderGeometry(const SkinClass& skin, Level level) {
    const Reader read(skin, level);
    return {.handleSize = skin.getWithFallback<Point>("handleSize"),
            .handleRange = skin.get("handleRange", Kit::Rect::ofSize(skin.getBounds().size())),
            .isHorizontal = skin.get("isHorizontal", true),
            .isReversed = skin.get("isReversed", false),
            .stripWidth = read.size("stripWidth", 4),
            .stripInset = read.size("stripInset", 0),
            .stripOffset = read.size("stripOffset", 0)};
}

// The arc, mark and text colours follow the level, whereas the disc's two colours are transparent
// when absent, even for items. Line widths, lengths and paired insets go through Reader and are
// scaled for items.
VectorKnobBase::IProperties readKnob(const SkinClass& skin, Level level) {
    const Reader read(skin, level);
    // Needed beside Reader for two keys: items inherit the background bitmap, and their mark
    // length defaults to 1 instead of 0. "mouseableAreaInset" is a single point key and is not
    // scaled, unlike the insets made of an X and a Y key.
    const bool forItem = level == Level::Item;
    return {.font = readFont(skin),
            .textColor = read.color("textColor"),
            .backgroundBitmap = forItem ? skin.getWithFallback<const Kit::Bitmap*>("backgroundBitmap")
                                        : skin.getBitmap("backgroundBitmap"),
            .discFrameColor = skin.get("discFrameColor", kTransparent),
            .discBackgroundColor = skin.get("discBackgroundColor", kTransparent),
            .discLineWidth = read.size("discLineWidth", 0),
            .discInset = read.inset("discInset"),
            .textureBitmap = skin.getBitmap("textureBitmap"),
            .textureAlpha = skin.get("textureAlpha", 0.5f),
            .lightingBitmap = skin.getBitmap("lightingBitmap"),
            .lightingAlpha = skin.get("lightingAlpha", 0.5f),
            .arcColor = read.color("arcColor"),
            .arcLineWidth = read.size("arcLineWidth", 1),
            .arcInset = read.inset("arcInset"),
            .secondaryArcColor = read.color("secondaryArcColor"),
            .secondaryArcLineWidth = read.size("secondaryArcLineWidth", 0),
            .secondaryArcInset = read.inset("secondaryArcInset"),
            .secondaryArcHandleStartColor = read.color("secondaryArcHandleStartColor"),
            .secondaryArcHandleEndColor = read.color("secondaryArcHandleEndColor"),
            .secondaryArcHandleStartLength = read.size("secondaryArcHandleStartLength", 0),
            .secondaryArcHandleEndLength = read.size("secondaryArcHandleEndLength", 0),
            .markColor = read.color("markColor"),
            .markWidth = read.size("markWidth", 0),
            .markLength = read.size("markLength", forItem ? 1 : 0),
            .markLengthCoeff = skin.get("markLengthCoeff", 1.0f),
            .mouseableAreaInset = skin.get("mouseableAreaInset", Point{}),
            .dragDirection = skin.get<int>("dragDirection", VectorKnobBase::kAnyDrag),
            .dragScale = skin.get("dragScale", 1.0f)};
}

} // namespace

namespace ClassLook {

const Kit::Bitmap* bitmap(const SkinClass& skin) {
    return skin.getBitmap("backgroundBitmap");
}

IBorderDrawer::IBorderProperties border(const SkinClass& skin) {
    return readBorder(skin, Level::Class);
}

// Adds the polygon, which ItemLook's container does not read.
OverlayedContainer::IProperties container(const SkinClass& skin) {
    OverlayedContainer::IProperties look = readContainer(skin);
    // A count of 5000 is cut to 4096, and a negative one gives no points.
    const int count = std::min(skin.get("solidColorPolygon.npoints", 0), kMostPolygonPoints);
    // Points are numbered from 1: a count of 3 reads "point1" to "point3". A missing one still
    // takes its place, as a default point, so the later ones keep their positions.
    for (int number = 1; number <= count; ++number)
        look.solidColorPolygon.push_back(skin.get("solidColorPolygon.point" + std::to_string(number), Point{}));
    return look;
}

AbstractVectorBox::IProperties box(const SkinClass& skin) {
    AbstractVectorBox::IProperties look = readBox(skin, Level::Class);
    // Read as a float and not scaled, so a skin can ask for a width of 1.5.
    look.borderWidth = skin.get("borderWidth", 1.0f);
    // The mask is a number here, unlike the string that readBorder parses under the same key.
    look.borderSides = skin.get<int>("borderMask", kAllSides);
    return look;
}

TextProperties text(const SkinClass& skin) {
    return readText(skin, Level::Class);
}

AbstractSlider::IProperties slider(const SkinClass& skin) {
    return readSlider(skin, Level::Class);
}

AbstractSlider::IGlobalProperties sliderGeometry(const SkinClass& skin) {
    return readSliderGeometry(skin, Level::Class);
}

VectorKnobBase::IProperties knob(const SkinClass& skin) {
    return readKnob(skin, Level::Class);
}

} // namespace ClassLook

namespace ItemLook {

IBorderDrawer::IBorderProperties border(const SkinClass& skin) {
    return readBorder(skin, Level::Item);
}

OverlayedContainer::IProperties container(const SkinClass& skin) {
    return readContainer(skin);
}

BoxProperties box(const SkinClass& skin) {
    // The values are matched by position: the shared box part first, then the trim and the frame
    // count, neither of them scaled.
    BoxProperties look{readBox(skin, Level::Item), skin.get("rightTrim", 0), skin.get("numFrames", 1)};
    // A whole number in the skin, but scaled as a double, so the fraction survives: 1 at a scaling
    // of 1.5 gives 1.5. Reader::size would return an int.
    look.borderWidth = static_cast<double>(skin.get("borderWidth", 1)) * GuiProperties::getScaling();
    return look;
}

TextProperties text(const SkinClass& skin) {
    // The shared part comes first, then the flag that is read for items and not for classes.
    TextProperties look = readText(skin, Level::Item);
    look.useSelectedVariant = skin.get("useSelectedVariant", false);
    return look;
}

AbstractSlider::IProperties slider(const SkinClass& skin) {
    return readSlider(skin, Level::Item);
}

AbstractSlider::IGlobalProperties sliderGeometry(const SkinClass& skin) {
    return readSliderGeometry(skin, Level::Item);
}

VectorKnobBase::IProperties knob(const SkinClass& skin) {
    return readKnob(skin, Level::Item);
}

} // namespace ItemLook
} // namespace Fendrel
