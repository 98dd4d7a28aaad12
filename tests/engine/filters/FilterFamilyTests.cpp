// What all filters have in common: their tables, "Dry/Wet", the response curve, and staying bounded.
#include "engine/base/music/TuningScale.h"
#include "tests/engine/filters/FilterRig.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;
using Mvn::MvnFilter;

// One row of expectations for a filter. `modeParameter` counts from the module's first parameter:
// "Cutoff" is 5, so 7 is "Mode" in "@SVF" but "12dB" in "@SH101F".
struct FilterType {
    const char* id;
    std::vector<std::string> parameterNames;
    const char* middleCutoffText;
    /// The parameter that picks what is heard, and the number of its choices.
    int modeParameter;
    // Must be at least 2, since the tests divide by one less to spread the choices over 0 to 1.
    int numModes;
};

const FilterType kTypes[] = {
    {"@RCSMPL", {"Cutoff", ""}, "561 Hz", 6, 3},
    {"@TRF0", {"Cutoff", "Rez", "HP"}, "561 Hz", 7, 2},
    {"@TRF", {"Cutoff", "Rez", "HP"}, "561 Hz", 7, 2},
    {"@SVF", {"Cutoff", "Rez", "Mode", "Low", "Band", "High"}, "2.22 kHz", 7, 5},
    {"@SVF2", {"Cutoff", "Rez", "Mode", "Low", "Band", "High"}, "2.22 kHz", 7, 5},
    {"@OTAF", {"Cutoff", "Rez", "12dB", "Mode"}, "641 Hz", 8, 3},
    {"@SH101F", {"Cutoff", "Rez", "12dB"}, "641 Hz", 7, 2},
    {"@QRLFDiode", {"Cutoff", "Rez", "Bass Comp", "Output"}, "320 Hz", 8, 8},
    {"@QRLFKorg35", {"Cutoff", "Rez", "Output"}, "320 Hz", 7, 3},
    {"@QRLFMoog", {"Cutoff", "Rez", "Bass Comp", "Output"}, "320 Hz", 8, 8},
    {"@QRLFSVF", {"Cutoff", "Rez", "SEM", "Output"}, "320 Hz", 8, 5},
    {"@QRLFVA1", {"Cutoff", "Output"}, "320 Hz", 6, 4},
};

class FilterFamily : public testing::TestWithParam<FilterType> {
protected:
    // Choice 2 of 5 becomes 2 / 4, or 0.5.
    static ParameterValue mode(int index) {
        return {GetParam().modeParameter, static_cast<float>(index) / static_cast<float>(GetParam().numModes - 1)};
    }
};

TEST_P(FilterFamily, HasItsParameters) {
    const auto rig = makeFilter(GetParam().id);
    std::vector<std::string> names;
    // The parameters before "Cutoff" are left out of the table.
    for (int index = MvnFilter::kCutoff; index < rig->getNumParameters(); ++index)
        names.push_back(rig->getParameterName(index));
    EXPECT_EQ(names, GetParam().parameterNames);
    EXPECT_EQ(rig.text("Cutoff", rig.get("Cutoff")), GetParam().middleCutoffText);
}

TEST_P(FilterFamily, MixesWithTheInputAndKeepsTheChannelsApart) {
    const Signal input = noise(500, 0.5f);
    // Without resonance, which would scale the dry signal of the Butterworth filters.
    const auto playAt = [&](float dryWet) {
        // Parameter 6 is "Rez" in most filters. In "@RCSMPL" and "@QRLFVA1" it is the mode, and 0
        // picks the first choice.
        auto rig = makeFilter(GetParam().id, {.parameters = {{"Dry/Wet", dryWet}, {6, 0.0f}}});
        return rig.process(input, Signal(input.size()));
    };
    const StereoSignal wet = playAt(1.0f);
    // The right input is silent, so anything heard there has leaked from the left.
    EXPECT_LT(peak(wet.right), 1e-15f);
    EXPECT_LT(largestDifference(playAt(0.0f).left, input), 1e-6f);

    Signal blended = input;
    // "Dry/Wet" has to be a straight line between input and wet signal: at 0.25, three quarters of
    // the input remain.
    for (std::size_t i = 0; i < input.size(); ++i)
        blended[i] += (wet.left[i] - input[i]) * 0.25f;
    EXPECT_LT(largestDifference(playAt(0.25f).left, blended), 1e-6f);
}

TEST_P(FilterFamily, StaysBoundedAtTheExtremes) {
    const Signal input = noise(12000, 0.5f);
    for (const float sampleRate : {11025.0f, 44100.0f, 48000.0f, 192000.0f}) {
        auto rig = makeFilter(GetParam().id, {}, sampleRate);
        for (int index = 0; index < GetParam().numModes; ++index) {
            for (const float cutoff : {0.0f, 0.95f, 1.0f}) {
                for (const float rez : {0.0f, 0.95f, 1.0f}) {
                    rig.set("Cutoff", cutoff);
                    rig.set(6, rez);
                    // This has to follow the line that sets parameter 6, which is also the mode
                    // parameter of two filters and would otherwise overwrite the choice.
                    rig.set(mode(index).id, mode(index).value);
                    const Signal out = rig.process(input).left;
                    ASSERT_TRUE(allFinite(out) && peak(out) < 1e4f)
                        << "mode " << index << ", " << cutoff << ", " << rez << " at " << sampleRate;
                }
            }
        }
        // Counted after all combinations, so neither playing nor changing parameters may allocate.
        EXPECT_EQ(rig.allocations(), 0u);
    }
}

TEST_P(FilterFamily, RedrawsItsCurveOnlyAfterWhatShapesIt) {
    auto rig = makeFilter(GetParam().id);
    auto& filter = rig.as<MvnFilter>();
    filter.setProgramName("Sweep");
    EXPECT_EQ(filter.numWaveforms(), 1);
    EXPECT_EQ(filter.getWaveformName(0), "Sweep");

    const auto curve = curveOf(rig);
    // setToken tells whether the counter has moved since the curve was last drawn, and redraws it
    // if so. Asking twice without a change therefore gives false.
    const auto redraws = [&] { return curve->setToken(filter.getChangeCounter()); };
    ASSERT_EQ(curve->getNumSamples(), 256u);
    for (std::uint64_t point = 0; point < 256; ++point)
        ASSERT_GE(curve->getSample(point), -150.0f);
    // One past the last point reads as 0 and not as the floor.
    EXPECT_EQ(curve->getSample(256), 0.0f);
    EXPECT_FALSE(redraws());

    // Point 230 lies near note 115, well above the default cutoff, so opening the filter must
    // raise it.
    const float closed = curve->getSample(230);
    rig.set("Dry/Wet", 0.5f);
    EXPECT_FALSE(redraws());
    rig.set("Cutoff", 0.9f);
    EXPECT_TRUE(redraws());
    EXPECT_GT(curve->getSample(230), closed + 6.0f);

    for (int index = MvnFilter::kCutoff; index < filter.getNumParameters(); ++index) {
        // "Cutoff" stands at 0.9 by now, so 0.7 is a change for it too.
        rig.set(index, 0.7f);
        EXPECT_TRUE(redraws()) << index;
    }
    rig.setSampleRate(8000.0f); // The top of the curve then lies past the last bin.
    EXPECT_TRUE(redraws());
    EXPECT_TRUE(std::isfinite(curve->getSample(255)));
    rig.applySettings("{}");
    // Settings redraw the curve just for filters that hold any; for the others the call must leave
    // the counter alone.
    EXPECT_EQ(redraws(), filter.getSettings() != nullptr);
}

// The name skips the "@", which GoogleTest doesn't accept in test names.
INSTANTIATE_TEST_SUITE_P(Every, FilterFamily, testing::ValuesIn(kTypes),
                         [](const auto& type) { return std::string(type.param.id + 1); });

TEST(FilterCurve, ShowsWhatTheVoicePlaysInEveryMode) {
    for (const FilterType& type : kTypes) {
        const std::string_view id = type.id;
        // The curves of the "@SVF" filters put two points on a note, while the others spread 128
        // notes over 255 intervals. Point 250 is note 125 in the first case and about 125.5 in the
        // second.
        const float notesPerPoint = id.starts_with("@SVF") ? 0.5f : 128.0f / 255.0f;
        // The curve of "@OTAF" is computed with four steps a frame, so its voice must play with
        // four to match.
        const char* const asDrawn = id == "@OTAF" ? R"({"oversample": 2})" : R"({"accuracy": 4})";
        for (int mode = 0; mode < type.numModes; ++mode) {
            SCOPED_TRACE(testing::Message() << id << " in mode " << mode);
            const float modeValue = static_cast<float>(mode) / static_cast<float>(type.numModes - 1);
            // The mode comes after parameter 6 because for two filters both entries name the same
            // parameter, and the later one has to win.
            auto rig = makeFilter(id, {.settings = asDrawn,
                                       .parameters = {{"Cutoff", 0.7f}, {6, 0.0f}, {type.modeParameter, modeValue}}});
            const Signal played = responseOf(rig);
            const auto curve = curveOf(rig);
            for (const int point : {150, 200, 250}) {
                const float hz = Fendrel::defaultTuningScale().getFrequency(static_cast<float>(point) * notesPerPoint);
                EXPECT_NEAR(curve->getSample(point), decibels(responseAt(played, hz, kFilterRate)), 0.2) << hz << " Hz";
            }
        }
    }
}

TEST(FilterCurve, LiesOnItsFloorForASilentFilter) {
    // In manual mode 0.5 is the zero point of the three levels, so nothing is heard. The decibels
    // of silence would be minus infinity, and the floor keeps the curve finite.
    const auto rig = makeFilter(
        "@SVF", {.settings = R"({"manualMode": true})", .parameters = {{"Low", 0.5f}, {"Band", 0.5f}, {"High", 0.5f}}});
    EXPECT_EQ(curveOf(rig)->getSample(100), -150.0f);
}

} // namespace
