/*
 * Takes a small `Serializable` through its text and file forms and checks which inputs are
 * refused. `Counter` supplies the two ends of the path: `getState` fills a JSON value that the
 * base turns into text, and `setState` receives the value the base has parsed. Parse errors arrive
 * separately in `jonParseError`, where the tests collect them. This lets a test tell a refusal
 * with a report from a silent one.
 */
#include "engine/base/json/Serializable.h"

#include "engine/base/json/Parser.h"
#include "engine/base/text/Compression.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>

using Fendrel::Serializable;

namespace {

// The using-declaration is needed because overriding one overload of `setState` would hide the
// base's others, including the one that takes text.
struct Counter : Serializable {
    using Serializable::setState;
    void getState(mvnjson::value& out) override { out["count"] = count; }
    bool setState(const mvnjson::value& state) override {
        state.read("count", count);
        // An array is valid JSON but no state, so it is refused here without a parse error.
        return state.isObject();
    }
    void jonParseError(const std::string& message) override { errors.push_back(message); }

    int count = 0;
    std::vector<std::string> errors;
};

TEST(Serializable, TextsAndFilesRoundTripInBothForms) {
    const Testing::TemporaryFolder folder;
    Counter saved;
    for (const bool compressed : {false, true}) {
        ++saved.count;
        const std::string text = saved.getStateAsString(compressed);
        // A zlib stream with the usual 32 KB window starts with the byte 0x78, which is 'x'.
        EXPECT_EQ(text.front(), compressed ? 'x' : '{');
        Counter fromText, fromFile;
        EXPECT_TRUE(fromText.setState(text));
        EXPECT_EQ(fromText.count, saved.count);
        EXPECT_TRUE(saved.saveToFile(folder.path("state"), compressed));
        EXPECT_TRUE(fromText.setState(folder.read("state")));
        EXPECT_EQ(fromText.count, saved.count);
        // A file is read as JSON text: a compressed one does not parse, and goes through `setState` as a text instead.
        EXPECT_EQ(fromFile.loadFromFile(folder.path("state")), !compressed);
        // A refused file leaves the object as it was, at 0. The failure shows in the return value
        // alone, as no parse error is reported.
        EXPECT_EQ(fromFile.count, compressed ? 0 : saved.count);
        EXPECT_THAT(fromFile.errors, testing::IsEmpty());
    }
    // The folder "missing" does not exist, and saving does not create it.
    EXPECT_FALSE(saved.saveToFile(folder.path("missing/state"), false));
    EXPECT_FALSE(saved.loadFromFile(folder.path("missing/state")));
}

TEST(Serializable, BadTextsAreRefusedAndOnlySyntaxErrorsAreHeard) {
    std::string layered = R"({"count":1})";
    // Ten layers of compression around a valid state: this must be refused too, so unpacking does
    // not go on for as long as it finds another layer.
    for (int i = 0; i < 10; ++i)
        layered = Fendrel::deflateZlib(layered).value();

    Counter counter;
    for (const char* text : {"", "xylophone", "[]", "xy", R"({"count":1,!})"})
        EXPECT_FALSE(counter.setState(text)) << text;
    EXPECT_FALSE(counter.setState(layered));
    EXPECT_EQ(counter.count, 0);
    // Only "xy" and the text with the stray "!" reach the parser and fail there. "xylophone" and
    // the layered text are refused without a report. The count of 1 before the "!" is not applied
    // either, since a state is taken over after the whole text has parsed.
    EXPECT_THAT(counter.errors,
                testing::ElementsAre("syntax error at line 1 near: xy", "syntax error at line 1 near: !}"));
}

TEST(Serializable, AFilterChangesWhatIsLoaded) {
    Counter counter;
    // The filter edits the parsed value before the object reads it, so a key absent from the text
    // can be supplied.
    EXPECT_TRUE(counter.setStateFiltered("{}", [](mvnjson::value& state) { state["count"] = 7; }));
    EXPECT_EQ(counter.count, 7);
}

TEST(Serializable, UpdatesTheStringsUnderAKeyAtAnyDepth) {
    mvnjson::value state = mvnjson::parseOrNull(R"({"uid":1,"a":{"uid":"x","name":"n"},"b":["uid",{"uid":"y"}]})");
    Serializable::updateValueForKeys(state, {"uid"}, [](std::string& uid) { uid += '_'; });
    // The number under "uid" stays, as only strings are passed on, and so does the "uid" that is
    // an array element and not a key.
    EXPECT_EQ(state, mvnjson::parseOrNull(R"({"uid":1,"a":{"uid":"x_","name":"n"},"b":["uid",{"uid":"y_"}]})"));
}

} // namespace
