/*
 * Pins down how the same skin keys come out through ClassLook and through ItemLook, and what
 * widgets made from a skin class do with them. A test loads key=value lines into a TestSkin, names
 * a class through SkinClass or a widget's constructor, and compares what is read back. The skin
 * has to exist before a look is read or a widget made, because neither is handed the skin itself.
 */
#include "gui/widgets/skinned/SkinnedWidgets.h"
#include "tests/support/skin/TestSkin.h"

namespace Fendrel {
namespace {

using namespace Testing;
using Kit::kTransparent;
using Kit::Point;
using Kit::Rect;

constexpr Kit::Color kError = GuiProperties::getErrorColor();

TEST(Looks, OnlyItemsScaleTheirSizes) {
    const TestSkin skin("A.arcLineWidth=3\nA.discInsetY=3\nA.radius=3\nA.border=3\nA.horizontalPadding=3\n"
                        "A.rightTrim=3\nA.size=20x10\nA.handleRange.position=2x2",
                        1.5f);
    const SkinClass a("A");
    for (const auto& [ofClass, ofItem] : {
             std::pair<double, double>{ClassLook::knob(a).arcLineWidth, ItemLook::knob(a).arcLineWidth},
             {ClassLook::knob(a).discInset.y, ItemLook::knob(a).discInset.y},
             {ClassLook::box(a).radius, ItemLook::box(a).radius},
             {ClassLook::border(a).width, ItemLook::border(a).width},
             {ClassLook::text(a).horizontalPadding, ItemLook::text(a).horizontalPadding},
         }) {
        EXPECT_EQ(ofClass, 3);
        // 3 times the skin's scale of 1.5 is 4.5, of which the item look keeps the whole 4, while
        // the class look leaves the 3 as written.
        EXPECT_EQ(ofItem, 4);
    }
    // Item sizes do not all follow that rule: this width keeps its fraction, and rightTrim stays
    // at 3 despite the scale.
    EXPECT_EQ(ItemLook::box(a).borderWidth, 1.5);
    EXPECT_EQ(ItemLook::box(a).rightTrim, 3);
    EXPECT_EQ(ClassLook::sliderGeometry(a).stripWidth, 4);
    EXPECT_EQ(ItemLook::sliderGeometry(a).stripWidth, 6);
    // The position 2x2 scales to 3,3. With no handleRange.size given, A.size serves instead: 20x10
    // becomes 30x15, which puts the far corner at 33,18.
    EXPECT_EQ(ItemLook::sliderGeometry(a).handleRange, (Rect{3, 3, 33, 18}));
    EXPECT_EQ(ClassLook::knob(a).markLength, 0);
    EXPECT_EQ(ItemLook::knob(a).markLength, 1);
}

TEST(Looks, TheHoverVariantInheritsMoreForItems) {
    TestSkin skin("A.borderColor=#FF0000\nA.fillColor=#00FF00\nA.arcColor=#0000FF\nA.discFrameColor=#0000FF\n"
                  "A.handleBitmap=a.png\nA.backgroundBitmap=a.png");
    const Kit::Bitmap* bitmap = skin.addBitmap("a.png", {4, 4}, {kRed});
    // The skin has no key for the hover variant, so any value found through this class was
    // inherited from the plain A.
    const SkinClass hover("A", VARIANT_HOVER);

    EXPECT_EQ(ClassLook::slider(hover).borderColor, kRed);
    EXPECT_EQ(ClassLook::slider(hover).fillColor, kTransparent);
    EXPECT_EQ(ItemLook::slider(hover).fillColor, kGreen);
    EXPECT_EQ(ItemLook::slider(hover).handleBitmap, nullptr);

    // borderColor is the only red key in the skin, so a box takes its foreground from there.
    EXPECT_EQ(ClassLook::box(SkinClass("A")).foregroundColor, kRed);
    EXPECT_EQ(ClassLook::box(hover).foregroundColor, kTransparent);
    EXPECT_EQ(ItemLook::box(hover).foregroundColor, kRed);
    EXPECT_EQ(ItemLook::box(hover).backgroundColor, kError);

    EXPECT_EQ(ClassLook::knob(hover).arcColor, kTransparent);
    EXPECT_EQ(ClassLook::knob(hover).backgroundBitmap, nullptr);
    EXPECT_EQ(ItemLook::knob(hover).arcColor, kBlue);
    // Inheritance is settled key by key: arcColor and backgroundBitmap reach the hover knob, but
    // discFrameColor does not, although A sets it.
    EXPECT_EQ(ItemLook::knob(hover).discFrameColor, kTransparent);
    EXPECT_EQ(ItemLook::knob(hover).backgroundBitmap, bitmap);

    EXPECT_EQ(ItemLook::bitmap(hover), nullptr);
    EXPECT_EQ(ItemLook::border(hover).color, kTransparent);
}

TEST(Looks, SomeKeysAreReadAtOneLevelOnly) {
    const TestSkin skin("A.textPosition=1x2\nA.borderMask=5\nA.useSelectedVariant=true\nB.borderMask=tb\n"
                        "A.solidColorPolygon.npoints=3\nA.solidColorPolygon.point1=1x2\n"
                        "A.solidColorPolygon.point2=3x4");
    const SkinClass a("A");
    EXPECT_EQ(ClassLook::slider(a).textPosition, (Point{1, 2}));
    EXPECT_EQ(ItemLook::slider(a).textPosition, Point{});
    // The class look reads the number 5 as a mask of top and bottom. The item look of a box
    // ignores the key, while the item look of a border does read it, here spelled as letters.
    EXPECT_EQ(ClassLook::box(a).borderSides, kTopSide | kBottomSide);
    EXPECT_EQ(ItemLook::box(a).borderSides, kAllSides);
    EXPECT_EQ(ItemLook::border(SkinClass("B")).sides, kTopSide | kBottomSide);
    EXPECT_TRUE(ItemLook::text(a).useSelectedVariant);
    // npoints alone sets the length: the third point has no key, yet it is present as a default
    // Point. The keys count from 1.
    EXPECT_THAT(ClassLook::container(a).solidColorPolygon, testing::ElementsAre(Point{1, 2}, Point{3, 4}, Point{}));
    EXPECT_TRUE(ItemLook::container(a).solidColorPolygon.empty());
}

TEST(SkinnedWidgets, ABitmapBoxIsOneFrameAtItsPosition) {
    TestSkin skin("A.backgroundBitmap=a.png\nA.position=10x20\nB.position=10x20");
    const Kit::Bitmap* bitmap = skin.addBitmap("a.png", {40, 40}, {kRed, kGreen, kBlue});

    const auto box = Kit::make<BitmapBox>("A", 3);
    EXPECT_EQ(box->getBounds(), (Rect{10, 20, 50, 60}));
    EXPECT_EQ(box->getFrameCount(), 3);
    // The selected variant falls back on the plain bitmap, the hover variant does not.
    EXPECT_EQ(box->getBitmapFor(VARIANT_SELECTED), bitmap);
    EXPECT_EQ(box->getBitmapFor(VARIANT_HOVER), nullptr);
    // A count of 0 leaves the strip undivided, so the height is that of all three frames, 3 * 40.
    EXPECT_EQ(Kit::make<BitmapBox>("A", 0)->getHeight(), 120);
    // Without a bitmap the position still holds, and the size becomes 1 by 1.
    EXPECT_EQ(Kit::make<BitmapBox>("B", 3)->getBounds(), (Rect{10, 20, 11, 21}));
}

TEST(SkinnedWidgets, OnlyAContainerAnswersForEveryVariant) {
    const TestSkin skin("A.backgroundColor=#00000080\nB.backgroundColor=#000000");
    const auto container = Kit::make<NamedContainer>("A", Rect{});
    // An alpha of 80 hexadecimal already makes the container transparent; B names no alpha and
    // counts as opaque.
    EXPECT_TRUE(container->isTransparent());
    EXPECT_FALSE(container->isHoverEnabled());
    EXPECT_FALSE(Kit::make<NamedContainer>("B", Rect{})->isTransparent());

    // A container hands out its plain properties for the selected variant too, where the other
    // widgets return null.
    EXPECT_EQ(container->getPropertiesFor(VARIANT_SELECTED), container->getPropertiesFor(VARIANT_NONE));
    EXPECT_EQ(Kit::make<Slider>("A")->getPropertiesFor(VARIANT_SELECTED), nullptr);
    EXPECT_EQ(Kit::make<VectorKnob>("A")->getPropertiesFor(VARIANT_SELECTED), nullptr);
    EXPECT_EQ(Kit::make<VectorBox>("A")->getPropertiesFor(VARIANT_SELECTED), nullptr);
}

} // namespace
} // namespace Fendrel
