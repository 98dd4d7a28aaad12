/*
 * Checks how tables of tempo divisions turn a value from 0 to 1 into a name, length, rate or time,
 * and how they are stored as JSON. The project holds the full table, the default table and the
 * flip options, so lookups take it as an argument. A ratio is the reciprocal of a length: 0.125
 * belongs to "8", 128 to "1/128".
 */
#include "engine/base/music/TempoSyncDivisions.h"

#include "engine/base/json/Parser.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Mvn {
namespace {

using mvnjson::parseOrNull;

class TempoSyncDivisionsTest : public ::testing::Test {
protected:
    ProjectTempoSyncDivisionsManagers project;
    const TempoSyncDivisionsManager& table = project.getDefaultTable();
};

TEST_F(TempoSyncDivisionsTest, TheBuiltInTableSurvivesItsOwnState) {
    const std::string state = project.getStateAsString();
    ASSERT_TRUE(project.setState(state));
    EXPECT_EQ(project.getStateAsString(), state);
    EXPECT_EQ(project.getFullTable().getDivisions().size(), 96u);
    EXPECT_EQ(table.getDivisions().size(), 26u);
    for (const char* entry : {R"([0.125,true,"8"],[0.12903225,false,"7 3\/4"])", R"([0.15000001,false,"6 2\/3"])",
                              R"([1.20000005,false,"10\/12"])", R"([128.0,false,"1\/128"])", R"(false,"OFF"]])"})
        EXPECT_NE(state.find(entry), std::string::npos) << entry;
}

TEST_F(TempoSyncDivisionsTest, ValuesSelectFromTheShortestToTheLongest) {
    // The 26 divisions lie 1/25 apart, so 0.28 = 7/25 picks index 7. Values outside 0 to 1 are
    // clamped, infinity included.
    const std::pair<float, const char*> cases[] = {{0.0f, "1/32"}, {0.28f, "1/4"},  {0.5f, "1 1/4"},
                                                   {1.0f, "8"},    {-3.0f, "1/32"}, {INFINITY, "8"}};
    for (const auto& [value, label] : cases)
        EXPECT_EQ(table.getDivisionName(project, value), label) << value;

    EXPECT_FLOAT_EQ(table.getValueForName(project, "1/4"), 0.28f);
    // An unknown name yields 0, which is also the value of the first division.
    EXPECT_EQ(table.getValueForName(project, "7"), 0.0f);
    EXPECT_EQ(table.getDivisionLength(project, 0.28f), 0.25f);
    // 120 bpm are 2 beats a second; divided by the length 0.25 that makes 8. The time call takes
    // the reciprocal of the tempo instead: 60 * 1/120 = 0.5 s.
    EXPECT_FLOAT_EQ(table.getDivisionRate(project, 120.0f, 0.28f), 8.0f);
    EXPECT_FLOAT_EQ(table.getDivisionTime(project, 1.0f / 120.0f, table.getValueForName(project, "1")), 0.5f);
}

TEST_F(TempoSyncDivisionsTest, OneOptionFlipsEverythingAndTheOtherOnlyTimes) {
    for (const bool times : {false, true}) {
        for (const bool delays : {false, true}) {
            project.setFlipOptions(times, delays);
            EXPECT_EQ(table.getDivisionName(project, 1.0f), times ? "1/32" : "8");
            EXPECT_EQ(table.getDivisionName(project, table.getValueForName(project, "2/3")), "2/3");
            // The first option reverses names and times, the second reverses times once more. With
            // both set they cancel for times: the name is "1/32", the time 8 s.
            EXPECT_FLOAT_EQ(table.getDivisionTime(project, 1.0f / 60.0f, 1.0f), times != delays ? 0.03125f : 8.0f);
        }
    }
}

TEST_F(TempoSyncDivisionsTest, AFileReplacesTheTablesOnlyWhenItHasADefaultDivision) {
    for (const char* text : {"{}", "[", "[]", R"([[1.0, false, "a"]])", R"([[0.0, true, "a"], 5])"})
        EXPECT_FALSE(project.setState(text)) << text;
    EXPECT_EQ(table.getDivisions().size(), 26u);

    // The reference in table, taken before the load, has to show the new content too. The null
    // entry is dropped.
    ASSERT_TRUE(project.setState(R"([[99999999999999.0, true, "Off"], [2, true, "Eighth"], null, [1.0, false, "b"]])"));
    EXPECT_EQ(project.getFullTable().getDivisions().size(), 3u);
    EXPECT_EQ(table.getDivisionName(project, 1.0f), "Eighth");
    EXPECT_EQ(table.getDivisionTime(project, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(project.getDivisionLabel({.ratio = 4.0f}), "1/4");
}

TEST_F(TempoSyncDivisionsTest, AModulesTableKeepsItsStoredOrderUntilADivisionIsAdded) {
    TempoSyncDivisionsManager own = table;
    ASSERT_TRUE(own.setFromJson(parseOrNull("[]")));
    EXPECT_EQ(own.getDivisionLength(project, 0.5f), 0.0f);

    // The string keeps its place as an OFF entry, found at index 0.5 * 2 = 1. Adding 2.0 later
    // sorts by rising ratio, OFF last.
    ASSERT_TRUE(own.setFromJson(parseOrNull(R"([4.0, "x", 1.0])")));
    EXPECT_FALSE(own.setFromJson(5));
    EXPECT_EQ(own.getDivisionName(project, 0.5f), "OFF");

    own.addDivision(2.0f);
    mvnjson::value ratios;
    own.appendRatiosToJson(ratios);
    EXPECT_EQ(ratios, mvnjson::value(mvnjson::array{1.0f, 2.0f, 4.0f, TempoSyncDivision::kOffRatio}));
}

} // namespace
} // namespace Mvn
