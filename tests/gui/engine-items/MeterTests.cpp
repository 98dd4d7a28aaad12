/*
 * Feeds the engine blocks of constant level and checks what meters and LEDs make of them, in
 * script properties and in pixels. Each test opens an editor with its own script and then calls
 * play, which renders one block and ticks once. Decay and peak hold advance with these ticks, so
 * an additional play or tick shifts the numbers expected after it.
 */
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;

struct Meters : testing::Test, ScriptedEditor {
    Meters() {
        content.write("ui/tall.png", makeFilmstrip({10, 100}, {kBlue, kGreen})->toPng());
        content.write("ui/wide.png", makeFilmstrip({100, 10}, {kBlue, kGreen})->toPng());
        content.write("ui/led.png", makeFilmstrip({10, 10}, {kBlue, Kit::kBlack, kRed})->toPng());
    }

    /// One block at this level, and the tick that shows it.
    void play(float level) {
        render(Signal(512, level));
        tick();
    }

    double number(std::string_view code) const { return std::stod(evaluate(code)); }
};

// A silent block takes a quarter off the value: 0.5 * 0.75 = 0.375, then 0.28125.
TEST_F(Meters, RiseAtOnceAndFallByAQuarterUnderTheHeldPeak) {
    open("var m = add(new VuMeter('m')); m.provider = 'plugin.input';");
    EXPECT_EQ(number("m.peakDb"), -1000);
    play(0.5f);
    EXPECT_NEAR(number("m.peakDb"), -6.02, 0.01);

    for (const double shown : {0.375, 0.28125}) {
        play(0);
        EXPECT_NEAR(number("m.value"), shown, 1e-6);
        EXPECT_EQ(number("m.peakHold"), 0.5);
    }

    // The hold period began with the meter, and not with the peak.
    for (int elapsedMs = 300; elapsedMs < 1000; elapsedMs += 100)
        play(0);
    // Ten ticks of 100 ms have passed by now, and the peak still holds; the next tick releases it.
    EXPECT_EQ(number("m.peakHold"), 0.5);
    play(0);
    EXPECT_EQ(number("m.peakHold"), number("m.value"));

    play(2);
    expectScripts({{"[m.value, m.peak, m.peakHold].join()", "1,2,2"}});
}

TEST_F(Meters, ShowNothingForUnknownNamesAndChannels) {
    open("var m = add(new VuMeter('m')); m.provider = 'gain'; log(m.provider);");
    EXPECT_EQ(takeLog(), Lines{"gain"});
    EXPECT_EQ(evaluate("m.provider"), "");

    evaluate("m.provider = 'plugin.output'");
    for (const std::string channel : {"-1", "2", "64"}) {
        evaluate("m.channel = " + channel);
        play(0.5f);
        EXPECT_EQ(evaluate("[m.channel, m.value].join()"), channel + ",0");
    }

    closeEditor();
    // Closing the editor has to switch off the metering that the meter had asked for.
    EXPECT_FALSE(engine().getOutputVuMeterProvider().isEnabled());
}

TEST_F(Meters, LightTheirBitmapUpToTheLevelAndMarkThePeak) {
    open("['tall', 'wide'].forEach(function (name) { add(new VuMeter(name)).provider = 'plugin.input'; });",
         "tall.backgroundBitmap = tall.png\ntall.peakColor = #FF0000\n"
         "wide.backgroundBitmap = wide.png\nwide.position = 100x0\nwide.peakBitmap = led.png");
    play(0.8f);
    play(0);

    // After 0.8 and one silent block the value is 0.6, so the tall strip is lit from row 40 down
    // and its peak marks row 20. The wide strip is lit from the left up to column 100 + 60 = 160.
    EXPECT_EQ(ui.pixel(5, 20), kRed);
    EXPECT_EQ(ui.pixel(5, 39), kBlue);
    EXPECT_EQ(ui.pixel(5, 40), kGreen);
    EXPECT_EQ(ui.pixel(159, 5), kGreen);
    EXPECT_EQ(ui.pixel(160, 5), kBlue);
    EXPECT_EQ(ui.pixel(179, 5), Kit::kBlack);

    play(1.5f);
    EXPECT_EQ(ui.pixel(5, 0), kRed);
}

TEST_F(Meters, LedBlendsItsFramesByTheOutputLevel) {
    open("add(new VuLed('led')); var flat = add(new VuLed('flat'), 50, 0);",
         "led.backgroundBitmap = led.png\nled.numFrames = 3\nflat.backgroundBitmap = led.png\nflat.numFrames = 0");
    play(0.75f);
    // Three frames span 0 to 2, and 0.75 * 2 = 1.5 is halfway from black to red.
    EXPECT_THAT(ui.pixel(5, 5), isNear({128, 0, 0}, 3));
    EXPECT_EQ(evaluate("flat.height"), "30");
}

} // namespace
