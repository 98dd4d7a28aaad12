/*
 * Checks the `value` type by itself: copying and moving, typed reading with fallbacks, and the
 * text that `serialize` writes. `parseOrNull` serves as a short way to build inputs. Readers do
 * not fail: they convert between number kinds, clamp what does not fit, and return the fallback
 * for other kinds. Exact output matters, because the expected strings fix the stored form byte for
 * byte.
 */
#include "engine/base/json/Parser.h"

#include <gtest/gtest.h>

#include <limits>

using namespace mvnjson;

namespace {

TEST(JsonValue, CopiesAreDeepAndAMemberMayReplaceItsOwner) {
    value json = parseOrNull(R"({"inner":{"list":[1,"two"]}})");
    const value copy = json;
    json["inner"]["list"].append(3);
    EXPECT_EQ(copy.get("inner").getArray("list").size(), 2u);

    // The right side lives inside the left one, so the assignment must secure it before it
    // destroys the old content. The next line demands the same of a move.
    json = json.get("inner");
    json = std::move(json["list"]);
    EXPECT_EQ(json, value(array{1, "two", 3}));
}

TEST(JsonValue, ReadersConvertNumbersAndFallBackOnOtherKinds) {
    // The exponent 999 is beyond a double, so "huge" becomes infinite and each reader clamps it to
    // the largest value of its own type.
    const value json = parseOrNull(R"({"int":3,"number":-2.75,"huge":1.0e999,"text":"7","flag":true})");
    EXPECT_EQ(json.getFloat("int", 9), 3.0f);
    // Conversion drops the fraction towards zero; rounding or flooring would give -3.
    EXPECT_EQ(json.getInt("number", 9), -2);
    // An integer is not a "number" in this sense, although the number readers convert it.
    EXPECT_FALSE(json.get("int").isNumber());
    EXPECT_EQ(json.getInt("huge"), std::numeric_limits<int>::max());
    EXPECT_EQ(json.getInt64("huge"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(json.getFloat("huge"), std::numeric_limits<float>::max());
    EXPECT_EQ(value(std::numeric_limits<double>::quiet_NaN()).asInt(9), 9);

    EXPECT_EQ(json.getInt("text", 9), 9);
    EXPECT_EQ(json.getFloat("flag", 9), 9.0f);
    EXPECT_FALSE(json.getBool("int", false));
    EXPECT_EQ(json.getString("int", "none"), "none");
    EXPECT_TRUE(json.getArray("text").empty());
    // A lookup in the wrong kind gives a value that can be asked again, so a chain needs no checks
    // on the way.
    EXPECT_EQ(json.get("text").get("deeper").at(4).asInt(9), 9);

    int target = 5;
    json.read("absent", target);
    EXPECT_EQ(target, 5);
    json.read("int", target);
    EXPECT_EQ(target, 3);
}

TEST(JsonValue, WritesTheStoredForm) {
    // Floating-point values keep a ".0", so they read back as their own kind, and are rounded to
    // eight decimals: 2.123456789 becomes 2.12345679. Objects take a line per member while arrays
    // stay inline and add no indentation. Keys are sorted as unsigned bytes: "B" (42), "a" (61),
    // then C3, which would come first if compared as signed.
    const std::pair<value, std::string> cases[] = {
        {3, "3"},
        {3.0, "3.0"},
        {100.0, "100.0"},
        {1.0 / 3, "0.33333333"},
        {2.123456789, "2.12345679"},
        {-1e-9, "-0.0"},
        {1e15, "1000000000000000.0"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0"},
        {"\x01\x7F/\"\\\n\xC3\xA9", "\"\\u0001\\u007f\\/\\\"\\\\\\n\xC3\xA9\""},
        {array{value(), false, object{}}, "[null,false,{\n\n}]"},
        {object{{"c", true}, {"a", array{object{{"b", 1}}}}}, "{\n\t\"a\":[{\n\t\t\"b\":1\n\t}],\n\t\"c\":true\n}"},
        {object{{"\xC3", 0}, {"a", 0}, {"B", 0}}, "{\n\t\"B\":0,\n\t\"a\":0,\n\t\"\xC3\":0\n}"},
    };
    for (const auto& [json, text] : cases)
        EXPECT_EQ(json.serialize(), text);
}

TEST(JsonValue, AnInfinityIsWrittenSoThatTheTextStillParses) {
    const value json = -std::numeric_limits<double>::infinity();
    // JSON has no notation for infinity, so the lowest finite double stands in for it and survives
    // the way back.
    EXPECT_EQ(parseOrNull(json.serialize()), value(std::numeric_limits<double>::lowest()));
}

} // namespace
