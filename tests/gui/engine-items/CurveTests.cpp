// The curve displayers, and the waveform view that is built on them.
#include "engine/base/display/SampleAdapters.h"
#include "engine/modules/core/MvnPlugin.h"
#include "gui/engine-items/curves/CurveDisplayers.h"
#include "gui/engine-items/curves/CurveLook.h"
#include "gui/engine-items/curves/CustomWaveformDisplayer.h"
#include "gui/panels/root/CustomPluginUI.h"
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Fendrel;
using namespace Testing;

/// Is 1 in its first channel and -1 in its second, and notes how it is read.
struct RecordingProvider : SampleProvider {
    // Matches the 300 pixels of the view's width, so without zoom each column needs one sample and
    // the index read equals the column.
    std::uint64_t getNumSamples() const override { return 300; }
    float getSample(std::uint64_t index) const override {
        reads.push_back(index);
        return channel == 0 ? 1.0f : -1.0f;
    }
    int getNumChannels() const override { return numChannels; }
    void setChannel(int newChannel) override { channel = newChannel; }
    int getChannel() const override { return channel; }
    // Keeps the channel and the peak mode that are set when a pass over the samples begins, so
    // passes lists the passes in drawing order.
    void beginRead() override { passes.emplace_back(channel, getPeakMode()); }

    int numChannels = 1;
    int channel = 0;
    // Mutable because getSample is const. It grows over all paints of a test and is not cleared,
    // so expected counts are totals.
    mutable std::vector<std::uint64_t> reads;
    std::vector<std::pair<int, PeakMode>> passes;
};

// Lets a test decide, through plain fields, what the view learns from its two virtual functions.
// Writing a field tells the view nothing; it counts from the next time that the view asks. An
// empty playHead means that there is no play head.
struct Displayer : CurveDisplayerWithActiveArea {
    using CurveDisplayerWithActiveArea::CurveDisplayerWithActiveArea;

    bool drawSeparatePeaks() const override { return separatePeaks; }
    std::optional<float> getPlayHeadPosition() const override { return playHead; }

    bool separatePeaks = false;
    std::optional<float> playHead;
};

// Members are built in this order and destroyed in reverse. The skin is thus in place before the
// view named c is made, and the provider, which the view gets as a bare pointer, outlives the
// view.
struct CurveDisplayers : testing::Test {
    CurveDisplayers() { view->setProvider(&provider); }

    TestSkin skin{"c.size = 300x101\nc.hasHover = false\nc.backgroundColor = #000000\nc.borderWidth = 0\n"
                  "c.fillColor = #00FF00\nc.playHeadColor = #FF0000"};
    RecordingProvider provider;
    FrameDriver ui{{300, 101}};
    Kit::Ref<Displayer> view = ui.add<Displayer>("c");
};

// With 300 samples on 300 columns, a paint reads the indexes 0 to 299 once each and in ascending
// order. From then on the count tells whether the curve was worked out again: it stays at 300 for
// overlays and grows by 300 for a new scroll position.
TEST_F(CurveDisplayers, ReadEveryPointOnceAndNoneForOverlays) {
    ui.paint();
    ASSERT_EQ(provider.reads.size(), 300u);
    for (std::uint64_t column = 0; column < 300; ++column)
        EXPECT_EQ(provider.reads[column], column);

    view->playHead = 1.0f;
    view->setActiveAreaColor(kBlue);
    // The area covers roughly columns 60 to 120, so column 90 lies inside it. Row 80 is below the
    // axis at row 50, where a constant sample of 1 leaves the background bare and the overlay
    // colours show unmixed.
    view->showActiveArea({.from = 0.2f, .to = 0.4f});
    EXPECT_EQ(ui.pixel(299, 80), kRed);
    EXPECT_EQ(ui.pixel(90, 80), kBlue);
    EXPECT_EQ(provider.reads.size(), 300u);

    view->setScrollPosition(0.5f);
    ui.paint();
    EXPECT_EQ(provider.reads.size(), 600u);
}

// Each channel takes one pass for its positive and one for its negative peaks. The 101 rows split
// into two lanes with their axes near rows 25 and 75. Channel 0 is at 1 and fills upwards, so rows
// 5 and 20 are green and 30 is black; channel 1 is at -1 and fills downwards, so 80 and 95 are
// green and 70 is black.
TEST_F(CurveDisplayers, DrawAStereoSourceAsFourPassesInTwoLanes) {
    provider.numChannels = 2;
    view->separatePeaks = true;
    ui.paint();
    using enum PeakMode;
    EXPECT_EQ(provider.passes, (decltype(provider.passes){{0, Positive}, {0, Negative}, {1, Positive}, {1, Negative}}));
    for (const int row : {5, 20, 80, 95})
        EXPECT_EQ(ui.pixel(100, row), kGreen) << row;
    for (const int row : {30, 70})
        EXPECT_EQ(ui.pixel(100, row), Kit::kBlack) << row;
}

// The press decides what moves. At 0.3, in the middle, the whole area moves by 0.65 and stops at
// the right border with its width of 0.2 kept. At 0.21 the start moves, and it stops at the end,
// 0.4. At 0.5, outside, the end is nearest and goes to 0.7. The last area is only 0.005 wide,
// about 1.5 pixels, and there 0.203 is nearer to the end, so the area is resized and not moved.
TEST_F(CurveDisplayers, MouseDragsTheNearestPartOfTheActiveArea) {
    const struct {
        float from, to, press, release, newFrom, newTo;
    } cases[] = {{0.2f, 0.4f, 0.3f, 0.95f, 0.8f, 1.0f},
                 {0.2f, 0.4f, 0.21f, 0.9f, 0.4f, 0.4f},
                 {0.2f, 0.4f, 0.5f, 0.7f, 0.2f, 0.7f},
                 {0.2f, 0.205f, 0.203f, 0.5f, 0.2f, 0.5f}};
    for (const auto& drag : cases) {
        view->showActiveArea({.from = drag.from, .to = drag.to});
        // Must change nothing: if the right button took hold of the area, the drag after it would
        // start from other borders and miss the expected ones.
        ui.drag({0, 50}, {10, 50}, Kit::kRightButton);
        // Positions from 0 to 1 span the columns 0 to 299, which gives fractions such as 0.7 * 299
        // = 209.3. Rounding that to column 209 would yield 0.699, far outside the tolerance of
        // 1e-5.
        ui.drag({drag.press * 299, 50}, {drag.release * 299, 50});
        EXPECT_NEAR(view->getActiveArea().from, drag.newFrom, 1e-5) << drag.press;
        EXPECT_NEAR(view->getActiveArea().to, drag.newTo, 1e-5) << drag.press;
    }
}

TEST(CurveLook, ItemsScaleTheirLinesAndShareOnlyTheRenderingAmongVariants) {
    // The 2 is the scale of the skin. Only the plain class has values here; the hover variant has
    // none of its own.
    const TestSkin skin("c.curveLineWidth = 2.5\nc.gridLineWidth = 2.5\nc.curveColor = #FF0000\n"
                        "c.fillWithGradient = true",
                        2);
    const SkinClass plain("c");
    const SkinClass hovered("c", VARIANT_HOVER);
    // The curve's width loses its fraction before it is doubled, 2 * 2 = 4, while the grid's is
    // doubled as it stands, 2.5 * 2 = 5. ClassLook applies no scale.
    EXPECT_EQ(ItemLook::curve(plain).curveLineWidth, 4);
    EXPECT_EQ(ItemLook::curve(plain).gridLineWidth, 5);
    EXPECT_EQ(ClassLook::curve(plain).curveLineWidth, 2.5);
    // A hover variant does not take over the colour of the plain class. It does take over the
    // gradient flag, but only when asked through ItemLook.
    EXPECT_EQ(ItemLook::curve(hovered).curveColor, Kit::kTransparent);
    EXPECT_TRUE(ItemLook::curve(hovered).fillWithGradient);
    EXPECT_FALSE(ClassLook::curve(hovered).fillWithGradient);
}

struct Waveform : testing::Test, ScriptedEditor {
    // Writes the preset first, so that the uids filter, gain and drawn exist when the script names
    // one of them. The source is pasted between single quotes and must not contain any. The text
    // in moreSkin follows a line break, so it can start with a property at once.
    void openOn(const std::string& source, const std::string& moreSkin = {}) {
        content.writePreset("Init.mvnp",
                            R"({"fxs": [{"path": "@SVF", "uid": "filter"}, {"path": "@Gain", "uid": "gain"}],
                                             "mods": [{"path": "lFreeDrawStepper", "uid": "drawn"}]})");
        open("var w = add(new Waveform('w')); w.sampleSource = '" + source + "';",
             "w.size = 128x101\nw.hasHover = false\nw.backgroundColor = #000000\nw.borderWidth = 0\n"
             "w.fillColor = #00FF00\n" +
                 moreSkin);
    }

    int inkOf(Kit::Color color) { return countPixels(ui.picture(), color); }
};

// A parameter change does not reach the curve by itself. Moving the play head leaves the green
// area as it was, and only refresh fetches the new curve.
TEST_F(Waveform, ShowsAFilterAndItsChangesOnceRefreshed) {
    constexpr int kCutoff = 5;
    openOn("filter", "w.minY = -60\nw.maxY = 20");
    EXPECT_EQ(evaluate("[w.numWaveforms, w.numSamples, w.numDeformers].join()"), "1,256,0");
    const int before = inkOf(kGreen);

    engine().findModule("filter")->setParameter(kCutoff, 0.1f);
    evaluate("w.playHead = 3");
    EXPECT_EQ(inkOf(kGreen), before);
    evaluate("w.refresh()");
    EXPECT_GT(inkOf(kGreen), before);

    // These steps build on each other. The filter has waveform 0 alone, so 1 shows nothing; the
    // second step goes back to 0, and from there on the source is the only reason for an empty
    // view. Each text is put after "w.", so only a later statement in it names w itself.
    for (const std::string change : {"currentWaveform = 1", "currentWaveform = 0; w.sampleSource = 'gain'",
                                     "sampleSource = 'Instrument'", "sampleSource = ''"}) {
        // Writing a sample, choosing a deformer and ending a deformation that never started must
        // all leave an empty waveform empty.
        evaluate("w." + change + "; w.setSample(0, 0, 1); w.currentDeformer = 1; w.deformEnd(0, 0)");
        EXPECT_EQ(evaluate("[w.numSamples, w.getSample(0, 0), w.shiftSamples()].join()"), "0,0,0") << change;
        EXPECT_EQ(inkOf(kGreen), 0) << change;
    }
}

TEST_F(Waveform, DrawsEveryModulatorThatHasACurveUnderItsWaveformNames) {
    struct Source {
        const char* type;
        const char* waveforms; // "" for a modulator without a curve
        const char* deformers;
    };
    const Source sources[] = {
        {"@ADSR", "Default", ""},
        {"@ADSRxt", "Default", ""},
        {"lFreeDrawStepper", "Freedraw", "Pwm,Sync,Clip"},
        {"lLFO", "Ramp Down,Ramp Up,Triangle,Sine,Square", ""},
        {"lLFX", "Ramp Down,Ramp Up,Triangle,Sine,Square,RND1,RND2", ""},
        {"@Ramp", "Ramp", ""},
        {"nAft", "Aftertouch", ""},
        {"nPAft", "Poly Pressure", ""},
        {"nCC", "MIDI CC", ""},
        {"nVel", "Velocity", ""},
        {"nOffVel", "Release Velocity", ""},
        {"LorenzLfo", "", ""},
        {"RosslerLfo", "", ""},
        {"nCnt", "", ""},
        {"lMAC", "", ""},
        {"lSNAP", "", ""},
        {"lInterp", "", ""},
        {"@SMO", "", ""},
        {"nVPulse", "", ""},
        {"nBitOperator", "", ""},
        {"nValueMapper", "", ""},
        {"nVSelector", "", ""},
        {"nQMod", "", ""},
    };
    std::string modulators;
    // Each uid is the type name itself, so the loop further down can use the type as sampleSource.
    for (const Source& source : sources)
        modulators += std::string(modulators.empty() ? "" : ",") + R"({"path": ")" + source.type + R"(", "uid": ")" +
                      source.type + R"("})";
    content.writePreset("Init.mvnp", R"({"mods": [)" + modulators + "]}");
    // The range of -1.5 to 1.5 keeps a curve that stays at 1 or -1 inside the view. Line and fill
    // share one green, so that either of them counts as ink.
    open("var w = add(new Waveform('w'));"
         "function names(count, name) { var all = []; for (var i = 0; i < count; ++i) all.push(name(i)); return all; }",
         "w.size = 128x101\nw.hasHover = false\nw.backgroundColor = #000000\nw.borderWidth = 0\n"
         "w.fillColor = #00FF00\nw.curveColor = #00FF00\nw.minY = -1.5\nw.maxY = 1.5");
    // Measured before a source is set: this is the green that an empty view shows on its own, and
    // a curve has to exceed it.
    const int inkWithoutCurve = inkOf(kGreen);
    evaluate("plugin.getModule('lFreeDrawStepper').randomize()"); // Its steps start flat, on the axis.

    for (const Source& source : sources) {
        SCOPED_TRACE(source.type);
        evaluate(std::string("w.sampleSource = '") + source.type + "'; w.refresh()");
        // Joining no names gives an empty text, so the same string serves as the expected result
        // and as the mark of a modulator without a curve.
        const bool hasCurve = *source.waveforms != '\0';
        EXPECT_EQ(evaluate("names(w.numWaveforms, function(i) { return w.getWaveformName(i); }).join()"),
                  source.waveforms);
        EXPECT_EQ(evaluate("names(w.numDeformers, function(i) { return w.getDeformerName(i); }).join()"),
                  source.deformers);
        // A modulator's curve has one sample for each of the 128 columns.
        EXPECT_EQ(evaluate("w.numSamples"), hasCurve ? "128" : "0");
        EXPECT_EQ(inkOf(kGreen) > inkWithoutCurve, hasCurve);
    }
}

TEST_F(Waveform, PlayHeadAndActiveAreaFollowTheSamplesThroughZoomAndScroll) {
    openOn("filter", "w.playHeadColor = #FF0000\nw.activeAreaColor = #0000FF");
    const auto columnsOf = [this](Kit::Color color) {
        std::vector<int> columns;
        for (int x = 0; x < 128; ++x) {
            if (ui.pixel(x, 10) == color)
                columns.push_back(x);
        }
        return columns;
    };
    // The filter's 256 samples lie two to a column: sample 200 falls on column 100, and the area
    // from 128 to 132 on columns 64 to 66.
    evaluate("w.playHead = 200; w.activeAreaStart = 128; w.activeAreaEnd = 132");
    EXPECT_EQ(columnsOf(kRed), std::vector{100});
    EXPECT_THAT(columnsOf(kBlue), testing::Contains(65));

    // Each step keeps what the earlier ones set. At zoom 1 a column shows one sample, so scroll 0
    // shows 0 to 127 and misses 200, while scroll 1 starts at 128 and puts it on 200 - 128 = 72.
    // At zoom 0 there is nothing to scroll. Zoom -2 puts four samples on a column, 200 / 4 = 50. A
    // NaN scroll does not displace the play head, and a position of -1 hides it.
    const std::pair<const char*, std::vector<int>> steps[] = {{"w.zoom = 1", {}},
                                                              {"w.scroll = 1", {72}},
                                                              {"w.zoom = 0", {100}},
                                                              {"w.zoom = -2; w.scroll = 1", {50}},
                                                              {"w.zoom = 0; w.scroll = NaN", {100}},
                                                              {"w.playHead = -1", {}}};
    for (const auto& [code, playHeadColumns] : steps) {
        evaluate(code);
        EXPECT_EQ(columnsOf(kRed), playHeadColumns) << code;
    }
    // The area begins at sample 128, just beyond the 128 samples seen from the left end. Scrolled
    // to the right end, 128 to 132 become columns 0 to 4, with both borders included.
    evaluate("w.zoom = 1");
    EXPECT_EQ(inkOf(kBlue), 0);
    evaluate("w.scroll = 1");
    EXPECT_EQ(columnsOf(kBlue), (std::vector{0, 1, 2, 3, 4}));
}

/// Ten million stereo frames, at 1 on the left and -1 on the right.
struct LongRecording : SampleProvider {
    std::uint64_t getNumSamples() const override { return 20'000'000; }
    int getNumChannels() const override { return 2; }
    // Frames are interleaved, left at even and right at odd indexes, so 20,000,000 samples make
    // ten million frames.
    float getSample(std::uint64_t index) const override {
        ++numReads;
        return index % 2 == 0 ? 1.0f : -1.0f;
    }

    mutable std::uint64_t numReads = 0;
};

// Ignores which waveform is asked for and hands over a new recording that the view then owns; the
// test reaches it through getWaveform.
struct LongRecordingView : Mvn::CustomWaveformDisplayer {
    std::unique_ptr<SampleProvider> getWaveformProvider(int, int, int) override {
        return std::make_unique<LongRecording>();
    }
};

TEST_F(Waveform, MovesItsPlayHeadOverALongStereoRecordingWithoutReadingIt) {
    open("", "w.size = 100x101\nw.numWaveforms = 1\nw.backgroundColor = #000000\nw.borderWidth = 0\n"
             "w.fillColor = #00FF00\nw.playHeadColor = #FF0000");
    const auto view = Kit::make<LongRecordingView>();
    // The name ties this view, which no script has made, to the w properties of the skin.
    view->setName("w");
    window().addItem(view.get());
    for (const auto& [row, color] : {std::pair{10, kGreen}, {30, Kit::kBlack}, {70, Kit::kBlack}, {90, kGreen}})
        EXPECT_EQ(ui.pixel(50, row), color) << row;

    const auto& recording = dynamic_cast<const LongRecording&>(*view->getWaveform());
    // Proves that painting the curve did read the recording, and sets the counter back to 0, so
    // that the last check covers the play head's moves alone.
    ASSERT_GT(std::exchange(recording.numReads, 0), 0u);
    // Ten million frames on 100 columns are 100,000 to a column; the play head counts frames and
    // not single samples. Row 30 was black before, so red there comes from the play head.
    for (const int column : {1, 50, 99}) {
        view->setPlayHead(column * 100'000);
        EXPECT_EQ(ui.pixel(column, 30), kRed) << column;
    }
    EXPECT_EQ(recording.numReads, 0u);
}

// Without a source, numWaveforms gives the view samples of its own for scripts to fill, one per
// canvas column: 128 less an offset of 14 on both sides is 100. They start at 0.25, and a waveform
// or index out of range reads as 0.
TEST_F(Waveform, KeepsValuesThatScriptsWrite) {
    openOn("", "w.numWaveforms = 1\nw.offset = 14x0");
    // shiftSamples returns the slot that now counts as the newest: slot 0 is read back as sample
    // 99. The first write to it shows at once, the second only after a paint. On 101 rows the axis
    // is row 50 and one unit is 50 rows, so toY(0.5) is 50 - 25 = 25, and fromY(-50) is 100 / 50 =
    // 2, or 1 when limited. A scaling factor of 2 gives 50 - 50 = 0.
    expectScripts({{"[w.numSamples, w.canvasX, w.canvasWidth, w.canvasHeight].join()", "100,14,100,101"},
                   {"[w.getSample(0, 50), w.getSample(1, 50), w.getSample(0, -1)].join()", "0.25,0,0"},
                   {"var at = w.shiftSamples(); w.setSample(0, at, 0.5); w.setSample(0, at, -0.25); at", "0"},
                   {"w.getSample(0, 99)", "0.5"},
                   {"[w.toY(0.5), w.fromY(-50, false), w.fromY(-50, true)].join()", "25,2,1"},
                   {"w.scalingFactor = 2; w.toY(0.5)", "0"}});
    ui.paint();
    EXPECT_EQ(evaluate("w.getSample(0, 99)"), "-0.25");
}

TEST_F(Waveform, PreviewsADeformationOfACurveThatFollowsABipolarOne) {
    openOn("filter");
    // The filter has to be painted first, as its axis is in the middle. If the view kept that axis
    // for the next source, a value of 0.8 would fill about 40 rows of a column and not 80.
    ui.paint();
    // The steps are set before the source is chosen, so the view needs no refresh to show them.
    evaluate("for (var i = 0; i < 512; ++i) plugin.getModulator('drawn').setStepValue(i, 0.8)");
    evaluate("w.sampleSource = 'drawn'");
    const int before = inkOf(kGreen);
    // A value of 0.8 fills 80 of the 100 rows above the axis in each of 128 columns; the tolerance
    // is one row per column.
    EXPECT_NEAR(before, 128 * 80, 128);
    EXPECT_EQ(evaluate("[w.numDeformers, w.getDeformerName(0), w.getDeformerName(1), w.getDeformerName(2)].join()"),
              "3,Pwm,Sync,Clip");

    // Deformer 2 is Clip. Its effect has to show while the drag still lasts, before deformEnd.
    evaluate("w.currentDeformer = 2; w.deformStart(0.5, 0.5); w.deformMove(0.5, 0.1)");
    const int previewed = inkOf(kGreen);
    EXPECT_LT(previewed, before);
    // After the refresh the curve comes from the module itself, and it must match the preview to
    // about one row per column.
    evaluate("w.deformEnd(0.5, 0.1); w.refresh()");
    EXPECT_NEAR(inkOf(kGreen), previewed, 128);
}

TEST_F(Waveform, HandsScriptsTheMouseInTheCurvesCoordinates) {
    openOn("", "w.position = 100x100\nw.size = 101x101\nw.numWaveforms = 1\nthin.numWaveforms = 1\nthin.offset = 9x0");
    evaluate(R"(listen(w, 'w', 'whenClick whenDrag whenRelease');
                var thin = listen(add(new Waveform('thin')), 'thin', 'whenClick');)");
    // The view starts at 100, 100, so the press is at 25, 25 inside it: 25 / 100 = 0.25 across and
    // (50 - 25) / 50 = 0.5 up. The release lies to the right of the view and below it, and is
    // limited to 1 and -1.
    ui.drag({125, 125}, {300, 290});
    EXPECT_EQ(takeLog(), (Lines{"w whenClick 0.25 0.5", "w whenDrag 1 -1", "w whenRelease 1 -1"}));

    // An offset of 9 on both sides leaves this view no canvas. The click must still report a plain
    // 0 for x, although there is no width to divide by, and zooming must not produce samples.
    ui.click({0, 0});
    ui.paint();
    EXPECT_EQ(evaluate("thin.zoom = 0.5; thin.numSamples"), "0");
    EXPECT_THAT(takeLog(), testing::ElementsAre(testing::StartsWith("thin whenClick 0 ")));
}

} // namespace
