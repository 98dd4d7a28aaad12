/*
 * Pins down the JSON dialect that the parser accepts, the wording of its errors and how far it
 * reads. Most texts go through `parseBothWays`, which holds the in-memory and the stream form to
 * the same result. An empty error string means success. The later tests cover the forms with their
 * own contract: the range form returns a position, and extraction with `>>` reports through the
 * stream state and `lastError`.
 */
#include "engine/base/json/Parser.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using namespace mvnjson;
using namespace std::string_literals;

namespace {

/// Parses from memory and from a stream, which must agree in everything.
std::string parseBothWays(value& out, const std::string& text) {
    std::istringstream stream(text);
    value streamed;
    std::string error = parse(out, text);
    EXPECT_EQ(parse(streamed, stream), error);
    // Compared after failures too, so both forms must leave the same value behind when they refuse
    // a text.
    EXPECT_EQ(streamed, out);
    return error;
}

TEST(JsonParser, ReadsEveryKind) {
    const std::pair<std::string, value> cases[] = {
        {" \t\r\nnull", value()},
        {"truely", true},
        {"false 1", false},
        {"12", 12},
        {"01", 1},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"12.0", 12.0},
        {"1.0e5", 100000.0},
        {"1.5E+3", 1500.0},
        {"-.5", -0.5},
        {"1.", 1.0},
        {R"("a\"\\\/\b\f\n\r\t")", "a\"\\/\b\f\n\r\t"},
        {R"("\u0000\u00e9\u20AC\uD83D\uDE00")", "\0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"s},
        {"\"\x7F\xFF\"", "\x7F\xFF"},
        {"[ ]", array{}},
        {"[1 , [2.0], {}]", array{1, array{2.0}, object{}}},
        {R"({"k":1, "a" : null, "k":[]})", object{{"a", value()}, {"k", array{}}}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        value json;
        EXPECT_EQ(parseBothWays(json, text), "");
        EXPECT_EQ(json, expected);
    }
}

TEST(JsonParser, RefusesWhatTheGrammarLacks) {
    // An exponent needs a decimal point first, so "1e5" fails where "1.0e5" is read. The long
    // integer is one above the largest 64-bit value and is refused instead of wrapped. A first
    // UTF-16 surrogate must be followed by an escaped second one, and a second may not stand
    // alone.
    for (const char* text : {"nul",
                             "1e5",
                             "9223372036854775808",
                             "-",
                             "1.2.3",
                             "1.0e",
                             "+1",
                             ".5",
                             "NaN",
                             "'a'",
                             "\xEF\xBB\xBF{}",
                             "[1,]",
                             "[,1]",
                             "[1",
                             "{a:1}",
                             R"({"a" 1})",
                             R"({"a":1,})",
                             "\"open",
                             "\"a\tb\"",
                             R"("\x")",
                             "\"\\",
                             R"("\u12G4")",
                             R"("\uDE00")",
                             R"("\uD83Dx")",
                             R"("\uD83D\u0041")"}) {
        value json;
        EXPECT_NE(parseBothWays(json, text), "") << text;
        EXPECT_TRUE(parseOrNull(text).isNull()) << text;
    }
}

TEST(JsonParser, ErrorNamesTheLineAndItsRest) {
    // The rest runs from where the parser stopped to the end of that line, without the line break.
    // In the fourth text, "tru" breaks off at a tab on the third line, and what is quoted is ",
    // 2", with neither the tab nor the carriage return. A bad number or escape has been consumed
    // already: "1e5" and "\q" are missing from their quotes.
    const std::pair<std::string, std::string> cases[] = {
        {"", "1 near: "},
        {"{\n", "1 near: "},
        {R"({"a":x})", "1 near: x}"},
        {"{\r\n\t\"a\":1,\n\t\"b\":tru\t, 2\r\n}", "3 near: , 2"},
        {"[\"a\nb\"]", "1 near: "},
        {"[1e5, 2]", "1 near: , 2]"},
        {R"("\qrest")", "1 near: rest\""},
    };
    for (const auto& [text, expected] : cases) {
        value json;
        EXPECT_EQ(parseBothWays(json, text), "syntax error at line " + expected);
    }
}

TEST(JsonParser, LimitsNesting) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    value json;
    EXPECT_EQ(parse(json, nested(kMaxDepth)), "");
    // The limit is inclusive: `kMaxDepth` open arrays parse, and one more is an error.
    EXPECT_NE(parse(json, nested(kMaxDepth + 1)), "");
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += R"({"a":)";
    // These objects are never closed, so an error is due in any case. What matters is that the
    // call returns at all, as recursion this deep could exhaust the stack.
    EXPECT_NE(parse(json, objects), "");
}

TEST(JsonParser, RangeFormStopsAfterTheLastByteLookedAt) {
    const auto used = [](std::string_view text) {
        value json;
        return parse(json, text.data(), text.data() + text.size(), nullptr) - text.data();
    };
    EXPECT_EQ(used("[1] [2]"), 3);
    // The closing bracket ends an array by itself, but a number ends only when a foreign byte is
    // seen. The comma after 12 is therefore counted, and a caller who resumes at this position
    // will not meet it again.
    EXPECT_EQ(used("12, 13"), 3);
}

TEST(JsonParser, ExtractionReportsThroughTheStreamAndLastError) {
    std::istringstream stream("[1] oops");
    value json;
    // Success has to clear an older message, or a caller who checks `lastError` would see a
    // failure that is not his.
    setLastError("stale");
    EXPECT_TRUE(stream >> json);
    EXPECT_EQ(lastError(), "");
    EXPECT_FALSE(stream >> json);
    EXPECT_EQ(lastError(), "syntax error at line 1 near: oops");
}

} // namespace
