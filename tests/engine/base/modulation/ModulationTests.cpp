/*
 * Connects a fake source to a fake target and checks the value each parameter takes after a pass
 * of `applyModulation`. A link joins three things: a source that supplies the value, a target
 * parameter, and an entry in `ModulationLinksModel` that holds the settings. Changes to that entry
 * act on a link that already exists. The owner's value is 0.8 throughout, and a parameter returns
 * to it once nothing modulates it. The final tests check the model's own reading, writing and
 * sharing.
 */
#include "engine/base/modulation/Modulation.h"

#include "engine/base/json/Parser.h"
#include "engine/base/modulation/ModulationLinksModel.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Fendrel {
namespace {

using mvnjson::parseOrNull;

constexpr float kOwnerValue = 0.8f;

struct Source : ModulationSource {
    using ModulationSource::ModulationSource;
    // Output 0 can be set by a test, while the others stay at 0.5, so a link's "s" member shows
    // which output it reads.
    float getOutputValue(int output) const override { return output == 0 ? value : 0.5f; }
    float getDepth() const override { return depth; }
    int getDepthMode() const override { return mode; }

    float value = 0.25f;
    float depth = 1.0f;
    int mode = 0;
};

struct Target : ModulationTarget {
    explicit Target(int numParameters = 4) : ModulationTarget(numParameters) {}
    float getOwnerParameter(int) const override { return kOwnerValue; }
    bool isOwnerParameterBipolar(int) const override { return false; }
};

class ModulationTest : public ::testing::Test {
protected:
    /// Links at full amount, with these further members of a link's state.
    ModulationLink& link(const std::string& members, ModulationTarget* to = nullptr) {
        mvnjson::value state = parseOrNull("{" + members + "}");
        // Fills in the full amount when the members name none, so expected values do not rest on
        // the model's own default.
        state["k"] = state.getFloat("k", 1.0f);
        const int index = links.addLink();
        // The state goes in before the link is created, so the link finds its settings complete.
        links.getLink(index)->setState(state);
        return ModulationLink::create(source, to ? *to : target, links, index);
    }

    float pass(int parameter = 0) {
        target.applyModulation();
        return target.getVoiceParameter(parameter);
    }

    // Declared before the source and therefore destroyed after it, so the source can still give
    // its link records back.
    ModulationLinkPool pool;
    ModulationLinksModel links;
    Source source{pool};
    Target target;
};

TEST_F(ModulationTest, PolaritiesRangesAndDepthsGiveTheirValues) {
    // Types 0, 2 and 3 scale the distance from 0, 0.5 and 1: with 0.25 they give 0.8 * 0.25 = 0.2,
    // 0.5 + 0.3 * 0.25 = 0.575 and 1 - 0.2 * 0.25 = 0.95. Type 1 adds 2 * value - 1 and clamps to
    // 0..1; type 4 adds the value, type 5 subtracts it and type 6 changes nothing. In mode 0 the
    // depth multiplies the amount, so 0.5 * 0.5 gives 0.8 * (1 - 0.25 * 0.75) = 0.65. In mode 1
    // the depth is squared first. A NaN must not reach the parameter.
    const struct {
        const char* members;
        float value, depth;
        int mode;
        float expected;
    } cases[] = {
        {R"("t": 0)", 0.25f, 1.0f, 0, 0.2f},
        {R"("t": 0, "k": 0.5)", 0.25f, 0.5f, 0, 0.65f},
        {R"("t": 0, "m": 1.0, "M": 0.5)", 0.25f, 1.0f, 0, 0.7f},
        {R"("t": 1)", 0.25f, 1.0f, 0, 0.3f},
        {R"("t": 1)", 1.0f, 1.0f, 0, 1.0f},
        {R"("t": 1)", 0.0f, 1.0f, 0, 0.0f},
        {R"("t": 2)", 0.25f, 1.0f, 0, 0.575f},
        {R"("t": 3)", 0.25f, 1.0f, 0, 0.95f},
        {R"("t": 4)", 0.125f, 1.0f, 0, 0.925f},
        {R"("t": 5)", 0.25f, 1.0f, 0, 0.55f},
        {R"("t": 6)", 0.25f, 1.0f, 0, 0.8f},
        {R"("t": 5)", 0.8f, 0.25f, 1, 0.75f},
        {R"("t": 5)", 0.8f, 0.75f, 1, 0.35f},
        {R"("t": 5)", 0.8f, 0.25f, 2, 0.7f},
        {R"("t": 5)", 0.8f, 0.75f, 2, 0.4f},
        {R"("t": 0, "ls": 1, "lsa": 0.5)", 0.5f, 1.0f, 0, 0.3f},
        {R"("t": 4, "ls": 5)", -0.5f, 1.0f, 0, 0.8f},
        {R"("t": 0)", NAN, 1.0f, 0, 0.0f},
    };
    for (const auto& [members, value, depth, mode, expected] : cases) {
        // Leaves the row's own link as the only one, since links to one parameter add up.
        source.removeAllLinks();
        std::tie(source.value, source.depth, source.mode) = std::tuple(value, depth, mode);
        link(members);
        EXPECT_NEAR(pass(), expected, 1e-6f) << members << " at " << value << ", mode " << mode;
    }
}

TEST_F(ModulationTest, ShapersFollowTheirCurves) {
    const struct {
        std::string_view name;
        std::array<float, 3> atQuarters;
    } shapers[] = {
        {"Linear", {0.25f, 0.5f, 0.75f}},
        {"Square", {0.0625f, 0.25f, 0.5625f}},
        {"Cubic", {0.0156f, 0.125f, 0.4219f}},
        {"InvSquare", {0.4375f, 0.75f, 0.9375f}},
        {"InvCubic", {0.5781f, 0.875f, 0.9844f}},
        {"SquareRoot", {0.5f, 0.7071f, 0.8660f}},
        {"CubeRoot", {0.6300f, 0.7937f, 0.9086f}},
        {"Sine", {0.15625f, 0.5f, 0.84375f}},
        {"DoubleSine", {0.0656f, 0.5f, 0.9344f}},
        {"Quantize0025", {0, 0, 0}},
        {"Quantize0050", {1, 0, 0}},
        {"Quantize0075", {1, 1, 0}},
        {"Quantize2550", {1, 0, 0}},
        {"Quantize5075", {0, 1, 0}},
        {"Quantize75100", {0, 0, 1}},
    };
    link("");
    for (int index = 0; const auto& [name, atQuarters] : shapers) {
        EXPECT_EQ(ModulationLinkModel::getShaperName(index), name);
        links.setLinkShaper(0, static_cast<LinkShaper>(index++));
        source.value = 0.0f;
        for (const float expected : atQuarters) {
            source.value += 0.25f;
            // The link scales the owner's value, so dividing by it leaves the bare result of the
            // shaper.
            EXPECT_NEAR(pass() / kOwnerValue, expected, 1e-4f) << name << " at " << source.value;
        }
    }
}

TEST_F(ModulationTest, LinksToOneParameterScaleFirstAndThenAdd) {
    link(R"("t": 0, "s": 1)");
    link(R"("p": 2)");
    link(R"("t": 4, "s": 1)");
    // 0.8 * 0.5 + 0.5 = 0.9, both links reading output 1. Adding first would give 0.65, or 0.5 if
    // the sum were clamped to 1 before scaling.
    EXPECT_FLOAT_EQ(pass(0), 0.9f);
    EXPECT_FLOAT_EQ(pass(2), 0.2f);
    EXPECT_FALSE(target.isModulated(1));
}

TEST_F(ModulationTest, EveryEndOfAModulationBringsTheOwnersValueBack) {
    const std::function<void(ModulationLink&)> endings[] = {
        [](ModulationLink& ending) { ending.unlink(); },
        [&](ModulationLink&) { source.removeAllLinks(); },
        [&](ModulationLink&) { target.removeAllLinks(); },
        [&](ModulationLink&) { links.enableLink(links.getNumLinks() - 1, false); },
        [&](ModulationLink&) { source.setSourceActive(false); },
    };
    // The second link goes to parameter 1. With it a pass may still have work to do after the
    // ending, without it there may be none, and parameter 0 must be restored either way.
    for (const bool hasAnotherLink : {false, true}) {
        for (const auto& end : endings) {
            source.removeAllLinks();
            // The last ending switches the source off, which would otherwise carry over into the
            // next round.
            source.setSourceActive(true);
            if (hasAnotherLink)
                link(R"("p": 1)");
            ModulationLink& ending = link("");
            ASSERT_FLOAT_EQ(pass(), 0.2f);
            end(ending);
            EXPECT_EQ(pass(), kOwnerValue) << "ending " << &end - endings << ", another link: " << hasAnotherLink;
            EXPECT_FALSE(target.isModulated(0));
        }
    }
}

TEST_F(ModulationTest, AOneShotLinkActsInOnePass) {
    link(R"("o": true)");
    EXPECT_FLOAT_EQ(pass(), 0.2f);
    EXPECT_EQ(pass(), kOwnerValue);
    // Having acted once, the link switches itself off in the model as well, so the stored state
    // shows it as disabled.
    EXPECT_FALSE(links.isLinkEnabled(0));
}

TEST_F(ModulationTest, ParametersOutOfRangeAreLeftAlone) {
    Target wide(200);
    link(R"("p": -1)", &wide);
    // The target has 200 parameters, so 128 exists there, yet links do not reach it.
    link(R"("p": 128)", &wide);
    link(R"("p": 4)");
    wide.applyModulation();
    pass();
    EXPECT_FALSE(target.isModulated(4));
    source.removeAllLinks();
    // Still 0 and not the owner's 0.8: neither the pass nor the removal of the links wrote to this
    // parameter.
    EXPECT_EQ(wide.getVoiceParameter(128), 0.0f);
}

TEST_F(ModulationTest, EitherSideMayDieFirstAndRecordsAreReused) {
    auto shortLived = std::make_unique<Target>();
    ModulationLink& doomed = link("", shortLived.get());
    EXPECT_EQ(source.findLinkById(links.getLinkId(0)), &doomed);
    shortLived.reset();
    // The target's end has to take the link out of the source too, or the source would keep a
    // pointer to a dead record.
    EXPECT_EQ(source.findLinkById(links.getLinkId(0)), nullptr);

    const std::size_t allocations = Testing::countAllocations([&] {
        Source passing(pool);
        // Sixteen links fit without allocating because the pool made 16 records for the first link
        // and got that one back. The source dies at the end of the lambda, with its links still
        // attached to the target.
        for (int i = 0; i < 16; ++i)
            ModulationLink::create(passing, target, links, 0);
        pass();
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(target.getVoiceParameter(0), kOwnerValue);
    EXPECT_EQ(pool.getNumInUse(), 0u);

    for (int i = 0; i < 17; ++i)
        link("");
    // The seventeenth link needs a second batch, so 16 + 16 records exist.
    EXPECT_EQ(pool.getNumCreated(), 32u);
}

TEST(ModulationLinksModel, ReadsCurrentOldAndBrokenEntries) {
    const std::string current = R"({"uid": "a", "p": 7, "s": 2, "t": 5, "ls": 9, "lsa": 0.5, "k": 0.25, "m": 0.125,
        "M": 0.75, "e": false, "x": false, "o": true})";
    // The members that both incomplete entries share once written in full; it includes the closing
    // brace.
    const std::string rest = R"("s": 0, "ls": 0, "lsa": 1.0, "m": 0.0, "M": 1.0, "e": true, "x": true, "o": false})";

    ModulationLinksModel links;
    // The second entry uses older names: "d" becomes "uid", and "b" with "t": 3 turns into type 1.
    // Its amount, which is absent, is read as 0. The 5 is no object and becomes a default entry
    // with amount 1, so later entries keep their index.
    ASSERT_TRUE(links.setState("[" + current + R"(, {"d": "old", "b": true, "t": 3, "p": 3}, 5])"));
    // Refused because it is not an array; the comparison below shows that the list read before is
    // still there.
    EXPECT_FALSE(links.setState("{}"));
    EXPECT_EQ(parseOrNull(links.getStateAsString()),
              parseOrNull("[" + current + R"(, {"uid": "old", "t": 1, "p": 3, "k": 0.0, )" + rest +
                          R"(, {"uid": "", "t": 0, "p": 0, "k": 1.0, )" + rest + "]"));
}

TEST(ModulationLinksModel, ACopySharesEntriesButNotTheList) {
    ModulationLinksModel links;
    ASSERT_TRUE(links.setState(R"([{"uid": "a"}, {"uid": "b"}, {"uid": "a"}])"));
    ModulationLinksModel copy = links;

    EXPECT_EQ(copy.removeLinksTo("a"), 2);
    EXPECT_FALSE(copy.hasLinkTo("a"));
    // The copy now holds only "b", at index 0. The original still has it at index 1, and sees the
    // new amount because both lists refer to the same entry.
    copy.setLinkAmount(0, 0.5f);
    // Index 1 no longer exists in the copy and -1 never did; both calls must do nothing, and
    // asking for such a target gives an empty string.
    copy.setLinkAmount(1, 0.7f);
    copy.removeLinkAt(-1);
    EXPECT_EQ(copy.getLinkTarget(1), "");
    EXPECT_EQ(links.getNumLinks(), 3);
    EXPECT_EQ(links.getLinkAmount(1), 0.5f);
}

} // namespace
} // namespace Fendrel
