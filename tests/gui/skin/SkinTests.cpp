/*
 * Checks how skin text becomes values: parsing of property lines, conversion to numbers, points,
 * colours, fonts and bitmaps, lookup through class templates and variants, and the records cached
 * from them. Lines are parsed into entries, a store merges the entries of a folder and converts
 * them on request, SkinClass builds the keys for a class and variant, and getSkinRecord keeps what
 * a reader function made of them. Many cases pin down odd input, because existing skins depend on
 * exactly how it is read.
 */
#include "gui/skin/SkinRecord.h"
#include "platform/os/Files.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/skin/PrivateFont.h"
#include "tests/support/skin/TestSkin.h"

namespace Fendrel {
namespace {

using namespace Testing;
using Kit::Color;
using Kit::Point;
using Kit::Rect;

// The colour that stands for a missing or unreadable one, so that such a mistake is visible on
// screen.
constexpr Color kMagenta{255, 0, 255};

TEST(PropertiesLoader, ReadsLinesCommentsEscapesAndContinuations) {
    // The first = or : ends the key, while a blank does not, and a backslash before = stays in the
    // key. A # starts a comment at the start of a line and is plain text later on. A continued
    // line keeps its leading blanks, an unknown escape loses its backslash, and a repeated key
    // takes the last value.
    const std::pair<std::string_view, PropertiesLoader::Entries> cases[] = {
        {" key = value \r\nother:a=b:c", {{"key", "value"}, {"other", "a=b:c"}}},
        {"  # no\n! no=1\ra#b=c", {{"a#b", "c"}}},
        {"a b\nk\\=1\nlast", {{"a b", ""}, {"k\\", "1"}, {"last", ""}}},
        {"k=ab\\\n  cd\nm=x\\\r\ny\\\rz", {{"k", "ab  cd"}, {"m", "xyz"}}},
        {"k=a\\tb\\nc\\q\\\\d\\", {{"k", "a\tb\ncq\\d"}}},
        {"k=1\nk=2\ne=\n", {{"k", "2"}, {"e", ""}}},
    };
    for (const auto& [text, expected] : cases) {
        PropertiesLoader loader;
        loader.parse(text);
        EXPECT_EQ(loader.getEntries(), expected) << text;
    }
}

TEST(SkinValues, NumbersAndPoints) {
    const TestSkin skin("", 1.5f);
    // Only a lower-case 0x starts a hexadecimal number, and 0xFFFFFFFF wraps to -1 as a signed
    // 32-bit integer. Trailing text is ignored.
    const std::pair<const char*, int> integers[] = {{"0x1F", 31}, {"0X1F", 0}, {"12px", 12},       {" -7", -7},
                                                    {"2.5", 2},   {"abc", 0},  {"0xFFFFFFFF", -1}, {"0xg", 0}};
    for (const auto& [text, expected] : integers)
        EXPECT_EQ(GuiProperties::parseInt(text), expected) << text;

    EXPECT_EQ(GuiProperties::parseFloat("0.25x"), 0.25f);
    EXPECT_EQ(GuiProperties::parseFloat("nan"), 0.0f);

    // Points are multiplied by the scale of 1.5 unless they stand in square brackets: (10, 20)
    // gives 15, 30 and [10, 20] stays as it is. In this place "0x10" is the point 0, 10 and not a
    // hexadecimal number. An incomplete point gives 0, 0.
    const std::pair<const char*, Point> points[] = {
        {"10x20", {15, 30}},    {"(10, 20)", {15, 30}}, {"( -10,20", {-15, 30}}, {"10*20", {15, 30}}, {"0x10", {0, 15}},
        {"[10, 20]", {10, 20}}, {"10", {0, 0}},         {"10 x 20", {0, 0}},     {"10x", {0, 0}},     {"(", {0, 0}}};
    for (const auto& [text, expected] : points)
        EXPECT_EQ(GuiProperties::parsePoint(text), expected) << text;
}

TEST(SkinValues, ColoursAndTheirNames) {
    TestSkin skin;
    const TemporaryFolder folder;
    folder.write("colors.properties", "RED=#FF0000\ngreen=#00FF00\nALIAS=RED");
    skin.loadFolder(folder.path());
    // A name is put in upper case before it is looked up but the file's keys are not, so "red"
    // finds RED while "green" misses the lower-case key. ALIAS is not followed to RED. #FFF is
    // read as the number 0x000FFF, not as the short form of white.
    const std::pair<const char*, Color> cases[] = {
        {"#FF000080", {255, 0, 0, 128}}, {"#FF0000", kRed},   {"#FFF", {0, 15, 255}}, {"#", kMagenta}, {"red", kRed},
        {"none", Kit::kTransparent},     {"green", kMagenta}, {"alias", kMagenta},    {"x", kMagenta}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(skin.store().parseColorName(text), expected) << text;
}

TEST(SkinValues, AnEmptyValueIsAMissingOneExceptAsText) {
    TestSkin skin("empty=\nyes=TRUE\nno=false\nodd=True\nalign=center");
    GuiProperties& store = skin.store();
    // An empty number yields the default, whereas text that is present but unreadable yields 0. As
    // a string, the empty value is returned as it stands.
    EXPECT_EQ(store.getValue("empty", 7), 7);
    EXPECT_EQ(store.getValue("odd", 7), 0);
    EXPECT_EQ(store.getValue<std::string>("empty", "x"), "");
    EXPECT_EQ(store.getValue<std::string>("missing", "x"), "x");
    EXPECT_TRUE(store.getValue("yes", false));
    EXPECT_FALSE(store.getValue("no", true));
    // "True" in mixed case is neither true nor false, so the default decides. Alignments differ:
    // an unknown word gives Left and not the default.
    EXPECT_FALSE(store.getValue("odd", false));
    EXPECT_TRUE(store.getValue("odd", true));
    EXPECT_EQ(store.getValue("align", Kit::Alignment::Right), Kit::Alignment::Centre);
    EXPECT_EQ(store.getValue("odd", Kit::Alignment::Right), Kit::Alignment::Left);
    // The sides are bits: t and b together make 5, an empty text means all four sides (15), and
    // unknown letters add none.
    EXPECT_EQ(GuiProperties::parseBorderSides("tb"), 5);
    EXPECT_EQ(GuiProperties::parseBorderSides(""), 15);
    EXPECT_EQ(GuiProperties::parseBorderSides("x"), 0);
}

TEST(SkinFolder, MergesTheWholeTreeAndTheLastKeyWins) {
    TestSkin skin;
    const TemporaryFolder folder;
    folder.write("a.properties", "one=1\ntwo=1\nthree=1");
    folder.write("b/deep/x.properties", "two=2");
    folder.write("b/colors.properties", "colour=1");
    // The extension is matched by case, so this file is not read and "one" stays 1. The
    // colors.properties above is kept out of the entries as well.
    folder.write("c.PROPERTIES", "one=9");
    skin.loadFolder(folder.path());
    PropertiesLoader content;
    content.parse("three=3");
    skin.store().mergeLoader(content);
    EXPECT_EQ(skin.store().getEntries(), (PropertiesLoader::Entries{{"one", "1"}, {"two", "2"}, {"three", "3"}}));
}

TEST(SkinBitmaps, ComeFromTheScaledFolderOrFromBytesAndAreRetried) {
    TestSkin skin;
    const TemporaryFolder folder;
    folder.write("sk\xC3\xA4rm/x2/Knob.png", "broken");
    skin.loadFolder(folder.path("sk\xC3\xA4rm"));
    GuiProperties::setScaling(2, "x2\\");
    GuiProperties& store = skin.store();
    // A failed load must not be remembered, or the repaired file below would never be found.
    EXPECT_EQ(store.getBitmapByName("Knob.png"), nullptr);

    folder.write("sk\xC3\xA4rm/x2/Knob.png", makeFilmstrip({2, 2}, {kRed})->toPng());
    const Kit::Bitmap* knob = store.getBitmapByName("Knob.png");
    ASSERT_NE(knob, nullptr);
    // The same pointer for another spelling shows that bitmaps are cached without regard to case.
    // A name already loaded is not replaced by bytes added later, hence the red pixel on the next
    // line.
    EXPECT_EQ(store.getBitmapByName("KNOB.PNG"), knob);
    EXPECT_EQ(skin.addBitmap("knob.png", {2, 2}, {kBlue})->getPixel(0, 0), kRed);

    const Kit::Bitmap* led = skin.addBitmap("led.png", {2, 2}, {kBlue});
    EXPECT_EQ(store.getBitmapByName("Led.PNG"), led);
    // "None" in whatever case means no bitmap, even when bytes are registered under that name.
    EXPECT_EQ(skin.addBitmap("None", {2, 2}, {kBlue}), nullptr);
}

TEST(SkinFonts, SpecsGiveFamilyScaledSizeAndStyle) {
    TestSkin skin("", 1.5f);
    // Sizes are scaled and cut off: 11 * 1.5 = 16.5 gives 16. The last number in a spec wins, so
    // the third case uses 10 and gives 15. The style is a set of bits in which a repeated bold
    // counts once, 2 + 4 = 6; the capitalised Bold is ignored, which leaves underline and
    // strikeout as 24.
    const std::tuple<const char*, int, int> cases[] = {{"arial-11-bold", 16, 2},
                                                       {"arial-bold-italic-bold", 12, 6},
                                                       {"arial--8-Bold-10pt-underline-strikeout", 15, 24}};
    for (const auto& [spec, size, style] : cases) {
        const Kit::Font* font = skin.store().getFontBySpec(spec);
        ASSERT_NE(font, nullptr) << spec;
        EXPECT_EQ(font->getFamily(), "arial");
        EXPECT_EQ(font->getSize(), size) << spec;
        EXPECT_EQ(font->getStyle(), style) << spec;
        // A second lookup of the same spec returns the very same font object.
        EXPECT_EQ(skin.store().getFontBySpec(spec), font);
    }
    EXPECT_EQ(skin.store().getFontBySpec("arial-1e30"), nullptr);
}

TEST(SkinFonts, PrivateFilesServeFamiliesWithAnAtSignUntilTheFirstLookup) {
    TestSkin skin;
    const std::string file = makePrivateFont();
    // Equal widths for narrow and wide letters tell the private font from a substitute, since a
    // failed family lookup may still return some font.
    const auto isMonospaced = [&](const char* spec) {
        const Kit::Font* font = skin.store().getFontBySpec(spec);
        return font && font->getTextWidth("iii") == font->getTextWidth("WWW");
    };
    // Bad data is registered first to show that it does not keep the good font from loading.
    skin.store().registerFontData("broken", "no font");
    skin.store().registerFontData("mono", file);
    EXPECT_TRUE(isMonospaced("@ZejaVu Sans Mono-20"));

    const TemporaryFolder folder;
    folder.write("fonts/mono.ttf", file);
    skin.loadFolder(folder.path());
    EXPECT_TRUE(isMonospaced("@ZejaVu Sans Mono-20"));

    skin.loadFolder({});
    // Loading an empty folder allows registration again, but this lookup ends it, so the font
    // registered next comes too late.
    skin.store().getDefaultFont();
    skin.store().registerFontData("mono", file);
    EXPECT_FALSE(isMonospaced("@ZejaVu Sans Mono-20"));
}

TEST(SkinClass, AVariantFallsBackThroughTheTemplateAndThenThePlainKey) {
    TestSkin skin("A.template=B\nB.template=C\nC.k=#000009");
    const auto hover = [] { return SkinClass("A", VARIANT_HOVER); };
    // B, the template of A, is consulted but C, the template of B, is not, so the colour set there
    // is not found.
    EXPECT_EQ(hover().getWithFallback<Color>("k"), kMagenta);
    EXPECT_EQ(hover().getWithFallback<const Kit::Font*>("font"), skin.store().getDefaultFont());

    std::uint8_t rank = 0;
    // Keys are added from the weakest to the strongest, so each new one must take over from those
    // before it. The plain get looks at variant keys alone, on the class and then its template,
    // and returns its default for the first two.
    for (const std::string key : {"B.k", "A.k", "B.k.hover", "A.k.hover"}) {
        skin.add(key + "=#00000" + std::to_string(++rank));
        const Color expected{0, 0, rank};
        EXPECT_EQ(hover().getWithFallback<Color>("k"), expected) << key;
        EXPECT_EQ(hover().get("k", kRed), key.ends_with("hover") ? expected : kRed) << key;
    }
}

TEST(SkinClass, OnlyTheConstantIsTheDefaultVariant) {
    const TestSkin skin("A.k=1\nA.k.default=2");
    // The text has to sit in a string of its own: equal literals may share one address, and the
    // variant is told apart by address and not by content.
    const std::string fromScript = "default";
    EXPECT_EQ(SkinClass("A").get("k", 0), 1);
    EXPECT_EQ(SkinClass("A", fromScript.c_str()).get("k", 0), 2);
}

TEST(SkinClass, PositionAndSizeFallBackSeparatelyAndSizesScale) {
    const TestSkin skin("A.template=B\nA.r.position=2x4\nB.r.position=9x9\nB.r.size=[5, 6]\nB.size=10x20\nA.w=3", 1.5f);
    const SkinClass a("A");
    // The position comes from A and is scaled to 3, 6; the size comes from B in square brackets
    // and stays 5, 6. That puts the right and bottom edges at 8 and 12.
    EXPECT_EQ(a.get("r", makeUnitRect()), (Rect{3, 6, 8, 12}));
    EXPECT_EQ(a.getBounds(), (Rect{0, 0, 15, 30}));
    // 3 * 1.5 = 4.5 is cut off to 4, and a default is scaled like a value from the skin: 4 becomes
    // 6.
    EXPECT_EQ(a.getScaledInt("w", 1), 4);
    EXPECT_EQ(a.getScaledInt("missing", 4), 6);
}

// The function itself is the template argument of getSkinRecord, so each reader has its own set of
// records.
int readWidth(const SkinClass& skin) {
    return skin.get("w", 0);
}

int readHeight(const SkinClass& skin) {
    return skin.get("h", 0);
}

TEST(SkinRecord, IsReadOncePerReaderClassAndVariant) {
    TestSkin skin("A.w=1\nA.h=2\nA.w.hover=3\nB.w=4");
    const int& width = getSkinRecord<readWidth>("A");
    EXPECT_EQ(getSkinRecord<readHeight>("A"), 2);
    EXPECT_EQ(getSkinRecord<readWidth>("A", VARIANT_HOVER), 3);
    EXPECT_EQ(getSkinRecord<readWidth>("B"), 4);
    // The skin changes, but the record was already read: the same object comes back and still
    // holds 1.
    skin.add("A.w=5");
    EXPECT_EQ(&getSkinRecord<readWidth>("A"), &width);
    EXPECT_EQ(width, 1);

    // Releases the records along with what they were read from: the next lookup gives the reader's
    // default 0, neither the old 1 nor the 5 added since.
    releaseExecutionners();
    EXPECT_EQ(getSkinRecord<readWidth>("A"), 0);
}

TEST(SkinRecord, KeepsTheDefaultVariantApartFromAnyTextThatReadsDefault) {
    // As a script's own variant "default", which reads the keys with that suffix, asked for before the default look.
    TestSkin skin("A.w=1\nA.w.default=7");
    const std::string scriptVariant = "default";
    EXPECT_EQ(getSkinRecord<readWidth>("A", scriptVariant.c_str()), 7);
    EXPECT_EQ(getSkinRecord<readWidth>("A"), 1);
    // Asks again after the default look was read, to show that neither record has replaced the
    // other.
    EXPECT_EQ(getSkinRecord<readWidth>("A", scriptVariant.c_str()), 7);
}

} // namespace
} // namespace Fendrel
