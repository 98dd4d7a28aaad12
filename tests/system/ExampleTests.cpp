// The example product, as a musician meets it.
#include "tests/support/kit/FrameDriver.h"
#include "tests/support/product/Example.h"
#include "tools/host/DemoLoop.h"

#include <cstdlib>
#include <limits>

namespace {

using namespace Testing;

// Counts frames, so kSecond / 2 is half a second of signal at the rate used throughout.
constexpr std::size_t kSecond = 48000;
constexpr double kRate = kSecond;

using Values = std::initializer_list<std::pair<const char*, float>>;

/// Whether a pixel shows this colour, give or take the rounding of an antialiased edge that crosses it.
bool shows(const Kit::Color& pixel, const Kit::Color& color) {
    constexpr int kTolerance = 3;
    // Only the three colour channels have a tolerance; alpha must match exactly.
    return std::abs(pixel.red - color.red) <= kTolerance && std::abs(pixel.green - color.green) <= kTolerance &&
           std::abs(pixel.blue - color.blue) <= kTolerance && pixel.alpha == color.alpha;
}

struct Example : testing::Test, ExampleProduct {
    Example() { restart(); }
    ~Example() override {
        // The instance closes before the check, so that a message box raised while closing is
        // counted too.
        host.reset();
        EXPECT_EQ(boxes.lines(), std::vector<std::string>{});
    }

    // The id is evaluated as a script expression that yields the parameter's index. An answer that
    // does not start with a number makes stoi throw, which fails the test.
    int indexOf(const char* id) const { return std::stoi(evaluate(id)); }
    std::string textOf(const char* id) const { return host->text(effGetParamDisplay, indexOf(id)); }
    std::string presetName() const { return evaluate("plugin.programName"); }

    void load(const std::string& name) const { host->setChunk(R"({"internalPresetPath": ")" + name + R"(.mvnp"})"); }

    /// Starts afresh with nothing switched on but these, and lets them settle.
    void useOnly(Values values) {
        restart();
        // The preset is loaded before the values are set, since loading it afterwards would
        // replace them.
        load("Clean Slate");
        for (const auto& [id, value] : values)
            host->setParameter(indexOf(id), value);
        render(constant(kSecond / 2, 0.0f));
    }

    Signal playLoop() const { return host->process(loop)[0]; }

    void openEditor() { ASSERT_TRUE(host->openEditor(ui.getNativeParent())); }
    void tick() {
        // The clock moves first, so that the idle call finds 100 ms gone by and the editor can
        // catch up.
        time.jump(100);
        host->idle();
    }

    const Host::Audio loop = Host::makeDemoLoop(2 * kSecond, kRate, 120.0);
    FrameDriver ui;
};

TEST_F(Example, StartsWithEveryParameterAtItsDefault) {
    const int count = host->effect().numParams;
    ASSERT_EQ(count, 17);
    // Played before any state is loaded, this is the reference for the loop at the end.
    const Signal untouched = playLoop();

    // A state without values gives each parameter its default.
    restart();
    std::vector<float> initial;
    initial.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
        initial.push_back(host->parameter(index));
    host->setChunk(R"({"path": "@MvnInstrument", "params": []})");
    for (int index = 0; index < count; ++index)
        EXPECT_NEAR(host->parameter(index), initial[index], 1e-4f) << index;
    // Loudness is compared, not samples, so the two runs may differ in detail by up to 0.2 dB
    // overall.
    EXPECT_NEAR(decibels(rms(playLoop()) / rms(untouched)), 0.0, 0.2);
}

TEST_F(Example, PassesTheSoundUnchangedWithEverythingOff) {
    useOnly({});
    EXPECT_LT(largestDifference(playLoop(), loop[0]), 1e-4f);
}

/// A host, or a plug-in before this one, may hand over a block that is not finite. What comes out stays finite, and
/// the loop that follows sounds as loud as in a fresh instance.
TEST_F(Example, PlaysOnAfterABlockThatIsNotFinite) {
    // Only the second half of the two-second loop is measured, here and after the bad blocks, so
    // both figures cover the same stretch of music.
    const double freshDb = decibels(rms(lastFrames(playLoop(), kSecond)));
    restart();
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // The channels get opposite signs. Both bad values go through the same instance, so the
        // infinite block also meets whatever the NaN block left behind.
        const Host::Audio out = host->process({constant(512, bad), constant(512, -bad)});
        EXPECT_TRUE(allFinite(out[0]) && allFinite(out[1])) << bad;
    }
    const Signal after = playLoop();
    ASSERT_TRUE(allFinite(after));
    EXPECT_NEAR(decibels(rms(lastFrames(after, kSecond))), freshDb, 0.5);
}

TEST_F(Example, IsChangedByEveryParameter) {
    const auto playWith = [this](int index, float value) {
        restart();
        host->setParameter(indexOf("OUTPUT"), 1.0f); // So that the limiter has work.
        // This comes second so that, when `index` is OUTPUT itself, the tested value replaces the
        // 1.0 set above.
        host->setParameter(index, value);
        return playLoop();
    };
    for (int index = 0; index < host->effect().numParams; ++index)
        EXPECT_GT(largestDifference(playWith(index, 0.0f), playWith(index, 1.0f)), 0.05f) << index;
}

TEST_F(Example, SoundsAsItsValueTextsSay) {
    useOnly({{"FILTER_ON", 1.0f}, {"CUTOFF", 0.5f}, {"RESONANCE", 0.0f}});
    EXPECT_EQ(textOf("CUTOFF"), "667 Hz");
    // Dividing by the impulse's height of 0.5 turns the response into a gain. At the cutoff
    // frequency, without resonance, it should be 3 dB down.
    EXPECT_NEAR(decibels(responseAt(render(impulse(kSecond, 0.5f)), 667, kRate) / 0.5), -3.0, 0.1);

    useOnly({{"DELAY_MIX", 1.0f}, {"DELAY_TIME", 5.0f / 9}});
    EXPECT_EQ(textOf("DELAY_TIME"), "1/8 D");
    // A dotted eighth is three quarters of a beat, which at 120 beats per minute lasts 0.375 s.
    // The echo should therefore peak at frame 18000, give or take 2.
    EXPECT_NEAR(peakIndex(render(impulse(kSecond, 0.5f))), 0.375 * kRate, 2);

    useOnly({{"REVERB_MIX", 1.0f}});
    EXPECT_EQ(textOf("REVERB_DECAY"), "2.0 s");
    // Four seconds leave room for a decay of two to be measured.
    EXPECT_NEAR(decayTime(render(impulse(4 * kSecond, 0.5f)), kRate), 2.0, 0.3);

    useOnly({{"OUTPUT", 0.0f}});
    EXPECT_EQ(textOf("OUTPUT"), "-18.0 dB");
    EXPECT_NEAR(decibels(rms(playLoop()) / rms(loop[0])), -18.0, 0.1);

    useOnly({{"OUTPUT", 1.0f}});
    // At full output the peak must still not pass 1.0.
    EXPECT_LE(peak(playLoop()), 1.0f);
}

TEST_F(Example, HasPresetsOfEvenLoudnessThatDiffer) {
    const int count = std::stoi(evaluate("plugin.getExpansion(0).numPresets()"));
    ASSERT_GT(count, 1);
    std::vector<Signal> heard;
    for (int index = 0; index < count; ++index) {
        // A fresh instance for each preset keeps tails and settings of the one before out of the
        // comparison.
        restart();
        evaluate("plugin.getExpansion(0).loadPreset(" + std::to_string(index) + ")");
        const Signal output = playLoop();
        EXPECT_NEAR(decibels(rms(output) / rms(loop[0])), 0.0, 4.0) << presetName();
        for (const Signal& other : heard)
            EXPECT_GT(largestDifference(output, other), 0.05f) << presetName();
        // Added only after the comparisons, so a preset is not compared with itself and each pair
        // is heard once.
        heard.push_back(output);
    }
}

// Errors in the handlers of panel items are silent, so only their effects show that the scripts work.
TEST_F(Example, ChoosesStepsThroughAndSavesPresetsInItsEditor) {
    constexpr Kit::Point kPrevious{308, 34}, kMenu{430, 34}, kNext{568, 34}, kSave{620, 34}, kHighPass{680, 124};
    openEditor();
    // The choice is prepared before the click that opens the menu.
    ui.chooseInMenu({1});
    ui.click(kMenu);
    EXPECT_EQ(presetName(), "Cathedral");
    ui.click(kNext);
    EXPECT_EQ(presetName(), "Clean Slate");

    // Changes the filter type before saving, so that the saved preset can be recognised by more
    // than its name.
    ui.click(kHighPass);
    EXPECT_EQ(textOf("FILTER_TYPE"), "High");
    ui.click(kSave);
    ui.type("Mine");
    ui.key(Kit::Key::Return);

    // This preset has another filter type, so the "High" found at the end must come from the saved
    // preset and not from what was set before.
    load("Auto Wah");
    EXPECT_EQ(textOf("FILTER_TYPE"), "Band");
    ui.click(kPrevious);
    EXPECT_EQ(presetName(), "Mine");
    EXPECT_EQ(textOf("FILTER_TYPE"), "High");
}

TEST_F(Example, ShowsTheFiltersResponseAndTheLevels) {
    constexpr Kit::Color kCurve{0x5F, 0xF0, 0xDE}, kLit{0x4F, 0xE0, 0xB0};
    // The flat part of the curve may be drawn on either of two neighbouring rows, so one match is
    // enough.
    const auto isFlatAt300Hz = [&] { return shows(ui.pixel(365, 183), kCurve) || shows(ui.pixel(365, 184), kCurve); };
    openEditor();
    EXPECT_TRUE(isFlatAt300Hz());
    host->setParameter(indexOf("CUTOFF"), 0.1f);
    tick();
    EXPECT_FALSE(isFlatAt300Hz());

    // The meter must be dark before the loop plays, or the checks below would prove nothing. The
    // two points at x = 25 and x = 885 are read at the same height.
    EXPECT_NE(ui.pixel(25, 429), kLit);
    playLoop();
    tick();
    EXPECT_EQ(ui.pixel(25, 429), kLit);
    EXPECT_EQ(ui.pixel(885, 429), kLit);
}

TEST_F(Example, DimsASectionWhileItIsSwitchedOff) {
    const struct {
        const char* onOff;
        int x, y;
        Kit::Color lit;
    } sections[] = {
        {"DRIVE_ON", 85, 154, {0xFF, 0x8A, 0x4C}},   // the arc of the drive's knob
        {"FILTER_ON", 365, 184, {0x5F, 0xF0, 0xDE}}, // the curve at 300 Hz
    };
    openEditor();
    for (const auto& [onOff, x, y, lit] : sections) {
        EXPECT_TRUE(shows(ui.pixel(x, y), lit)) << onOff;
        host->setParameter(indexOf(onOff), 0.0f);
        tick();
        const Kit::Color dimmed = ui.pixel(x, y);
        // The sum of the channels must fall below half of the lit one. For the drive, 255 + 138 +
        // 76 = 469 gives a limit of 234; for the filter, 557 gives 278.
        EXPECT_LT(dimmed.red + dimmed.green + dimmed.blue, (lit.red + lit.green + lit.blue) / 2) << onOff;
        // Switching the section on again shows that the dimming goes away, and leaves the next
        // section to be tested alone.
        host->setParameter(indexOf(onOff), 1.0f);
        tick();
        EXPECT_TRUE(shows(ui.pixel(x, y), lit)) << onOff;
    }
}

} // namespace
