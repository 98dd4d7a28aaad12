/*
 * Checks how a plugin description is read from JSON text or from content storage, where a second
 * file can override the first. The storage tests write both files in a temporary folder and
 * collect the messages shown; the others build the description straight from text. Together they
 * fix which values win when a key is missing, has the wrong type or is set later by a call.
 */
#include "engine/project/description/MorvanePluginDescription.h"

#include "engine/base/text/Compression.h"
#include "tests/support/Desktop.h"
#include "tests/support/storage/Archives.h"

#include <gmock/gmock.h>

using Fendrel::JsonPluginDescription;
using Mvn::MorvanePluginDescription;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr char kFile[] = "pluginDescription.json";
constexpr char kOverlay[] = "pluginDescription.json.win";

struct Description : testing::Test {
    const Testing::TemporaryFolder disk;
    Testing::MessageLog boxes;
};

TEST_F(Description, TheOverlayReplacesWholeMembersInEveryStorage) {
    // The first file is compressed and the overlay is plain, and both must be readable. Members
    // are replaced whole: the empty vuMeters removes the meter instead of being merged with it,
    // while numOutputs stays 4 because the overlay lacks it.
    const Testing::FileTree files = {
        {kFile, Fendrel::deflateZlib(R"({"name":"A","numOutputs":4,"vuMeters":[{"name":"in"}]})").value()},
        {kOverlay, R"({"name":"B","editorWidth":800,"vuMeters":[]})"}};
    // The write helpers are found through the namespace of their arguments, which is why they need
    // no qualifier.
    for (const std::string& path :
         {writeFolder(disk, "folder", files), writeZip(disk, "a.zip", files), writeArchive(disk, "a.mvnz", files)}) {
        const MorvanePluginDescription description(path);
        EXPECT_EQ(description.getName(), "B");
        EXPECT_EQ(description.getNumOutputs(), 4);
        EXPECT_EQ(description.getEditorMinWidth(), 800);
        EXPECT_THAT(description.getVuMeters(), IsEmpty());
    }
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(Description, MissingContentIsReportedAndLeavesTheDefaults) {
    // Starts with a good load so that the failures below can be seen to reset the name. The
    // malformed overlay is ignored without a message.
    MorvanePluginDescription description(writeFolder(disk, "good", {{kFile, R"({"name":"A"})"}, {kOverlay, "{oops"}}));
    EXPECT_EQ(description.getName(), "A");

    EXPECT_FALSE(description.load(disk.path("absent")));
    // An overlay cannot stand alone: without a usable main file its name B is not taken.
    EXPECT_FALSE(description.load(writeFolder(disk, "empty", {{kFile, ""}, {kOverlay, R"({"name":"B"})"}})));
    EXPECT_EQ(description.getName(), "");
    EXPECT_EQ(description.getNumOutputs(), 2);
    EXPECT_THAT(boxes.lines(), ElementsAre("Morvane Engine: Folder " + disk.path("absent") + " is missing",
                                           "Morvane Engine: pluginDescription.json: empty or missing"));
}

TEST_F(Description, KeysFallBackOnOthers) {
    // Whole floats are treated differently by key: controlRate accepts 64.0, but pitchBendRangeUp
    // rejects 2.0 and falls back to the common 24. The string in isSynth is no boolean and leaves
    // the default, and the 3 in canDo is dropped.
    const JsonPluginDescription description(R"({"controlRate":64.0, "pitchBendRange":24, "pitchBendRangeUp":2.0,
        "pitchBendRangeDown":7, "outputLevelScaling":2, "isSynth":"no", "canDo":["bypass", 3],
        "vuMeters":[{"name":"in", "target":"bus", "channel":1}, {}]})");
    EXPECT_EQ(description.getControlRate(), 64);
    EXPECT_EQ(description.getPitchBendRangeUp(), 24);
    EXPECT_EQ(description.getPitchBendRangeDown(), 7);
    EXPECT_EQ(description.getOutputLevelScaling(), 2.0f);
    EXPECT_TRUE(description.isSynth());
    EXPECT_THAT(description.getCanDos(), ElementsAre("bypass"));
    EXPECT_THAT(description.getVuMeters(),
                ElementsAre(testing::FieldsAre("in", "bus", 1), testing::FieldsAre("", "", 0)));
    // Indexes start at 0 and the generated names at 1.
    EXPECT_EQ(description.getInputName(9), "In10");
    EXPECT_EQ(JsonPluginDescription("[]").getCanDos().size(), 6u);
}

TEST_F(Description, TheContentFolderIsNamedAfterVendorAndProductUnlessSet) {
    JsonPluginDescription description(R"({"vendorName":"Maker","name":"Synth"})");
    EXPECT_THAT(description.getContentFolder(),
                AnyOf(testing::EndsWith("/Maker/Synth"), testing::EndsWith("\\Maker\\Synth")));
    description.setContentFolder("content");
    EXPECT_EQ(description.getContentFolder(), "content");
}

} // namespace
