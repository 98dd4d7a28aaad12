/*
 * Checks how a project is put together from its description, its factory content and its user
 * folder, and how it behaves when parts of these are missing or malformed. Tests write files first
 * and then call load(), whose JSON argument supplies the plugin's own settings; messages shown to
 * the user are collected in boxes and compared in order. Expansions are tested both through the
 * project and on their own, including their lists, preset saving and path lookup. The last test
 * leaves the fixture aside and follows the background sample loader, which is shared between
 * projects.
 */
#include "engine/base/process/Executionner.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/SampleServices.h"
#include "tests/support/project/TestProject.h"
#include "tests/support/storage/Archives.h"

#include <gmock/gmock.h>

#include <future>

namespace {

using Mvn::MvnExpansion;
using testing::ElementsAre;
using testing::IsEmpty;

// Accepts a set of panel versions when nothing but @Delay is in it. An empty object passes with 0
// == 0, @Delay alone with 1 == 1, while @New alone gives 1 == 0 and makes the expansion
// unplayable.
bool knowsOnlyDelay(const mvnjson::value& panelVersions) {
    return panelVersions.asObject().size() == (panelVersions.contains("@Delay") ? 1u : 0u);
}

class Project : public testing::Test, public Testing::TestProject {
protected:
    Project() : TestProject(knowsOnlyDelay) {}

    // The archive goes into the user folder, where loading looks for further expansions. It holds
    // nothing but a description, which is enough to decide whether the expansion belongs to the
    // product.
    void pack(const std::string& archiveName, const std::string& contentDescription) {
        Testing::writeArchive(folder, archiveName, {{"contentDescription.json", contentDescription}});
    }

    // Keeps the project's index order, which the tests rely on.
    std::vector<std::string> expansionIds() const {
        std::vector<std::string> ids;
        ids.reserve(static_cast<std::size_t>(project.getNumExpansions()));
        for (int index = 0; index < project.getNumExpansions(); ++index)
            ids.push_back(project.getExpansion(index)->getDescription().id);
        return ids;
    }

    size_t numDefaultDivisions() const { return project.getTempoDivisions().getDefaultTable().getDivisions().size(); }
};

TEST_F(Project, TakesInTheExpansionsOfItsOwnProduct) {
    writeContent("contentDescription.json", R"({"vstid": "TEST"})");
    pack("extra.mvnz", R"({"vstid": "TEST", "expansionID": "EXTR"})");
    pack("upper.MVNZ", R"({"vstid": "TEST", "expansionID": "UPPR"})");
    pack("foreign.mvnz", R"({"vstid": "ELSE"})");
    pack("nameless.mvnz", "{}");
    writeContent("A/contentDescription.json", R"({"vstid": "TEST", "expansionID": "AAAA"})");
    writeContent("B/contentDescription.json", R"({"vstid": "TEST", "expansionID": "BBBB"})");
    // The folders are relative to the factory content and are taken in the order listed, so BBBB
    // precedes AAAA. The number 3 and the missing folder are skipped without a message.
    load(R"({"extraExpansionFolders": ["B", 3, "missing", "A"]})");

    // The main expansion has no expansionID and uses its vstid instead. UPPR is absent because the
    // extension .MVNZ is not matched in capitals; the other two archives lack the right vstid.
    EXPECT_THAT(expansionIds(), ElementsAre("TEST", "EXTR", "BBBB", "AAAA"));
    EXPECT_EQ(project.getExpansion(-1), nullptr);
    // The user expansion is not found by this lookup, although scripts reach it under the same id
    // through getExpansionById.
    EXPECT_EQ(project.findExpansion("HOME"), nullptr);
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(Project, FindsTheExpansionThatAPathNames) {
    pack("extra.mvnz", R"({"vstid": "TEST", "expansionID": "EXTR"})");
    load();
    MvnExpansion* const main = project.getExpansion(0);
    MvnExpansion* const extra = project.getExpansion(1);

    // The two lookups differ for tagged paths: findExpansionForPath knows HOME and falls back to
    // the main expansion for an unknown id, while findExpansionOfPath gives null for both. An
    // unclosed tag such as <E leaves no path at all.
    const struct {
        std::string path, rest;
        MvnExpansion *forPath, *ofPath;
    } cases[] = {
        {"<HOME>/presets/a", "presets/a", project.getUserExpansion(), nullptr},
        {"<EXTR>/x", "x", extra, extra},
        {"<ABCD>/x", "x", main, nullptr},
        {"presets/a", "presets/a", main, main},
        {"<E", "", main, nullptr},
        {"", "", nullptr, nullptr},
    };
    for (const auto& expected : cases) {
        // Both lookups strip the tag from the string they are given, so each needs a copy of its
        // own.
        std::string first = expected.path;
        std::string second = expected.path;
        EXPECT_EQ(project.findExpansionForPath(first), expected.forPath) << expected.path;
        EXPECT_EQ(project.findExpansionOfPath(second), expected.ofPath) << expected.path;
        EXPECT_EQ(first, expected.rest);
        EXPECT_EQ(second, expected.rest);
    }
}

TEST_F(Project, ReadsOptionsOverridesAndDivisions) {
    writeContent("tempoDivisions.json", R"([[1.0, true, "1"], [2.0, true, "1/2"], [4.0, false, "1/4"]])");
    load(R"({"modulatorsRate": 64, "maxPolyphony": 8, "instrumentOutputGain": 0.5, "flipTempoSyncTimes": true,
             "vuMetersFps": 7, "overrideSettings": {"@Delay": {"a": 1}}})");

    const Mvn::ProjectOptions& options = project.getOptions();
    EXPECT_EQ(options.inverseControlRate, 1.0f / 64.0f);
    EXPECT_EQ(options.maxPolyphony * options.voiceManagerPolyphonyScaling, 32);
    EXPECT_EQ(options.instrumentOutputGain, 0.5f);
    // The period is cut to whole milliseconds: 1000 / 7 is 142.86, which becomes 142.
    EXPECT_EQ(options.vuMetersPeriodMs, 142);
    EXPECT_EQ(project.getOverrideSettings("@Delay").getInt("a"), 1);
    EXPECT_TRUE(project.getOverrideSettings("@Gain").isNull());

    const auto& divisions = project.getTempoDivisions();
    EXPECT_EQ(divisions.getDefaultTable().getDivisionName(divisions, 1.0f), "1/2");
}

TEST_F(Project, KeepsTheBuiltInDivisionsWhenTheFileIsBroken) {
    writeContent("tempoDivisions.json", "[[1.0, tr");
    // A rate of 0 must not be divided by; the inverse comes out as 1.
    load(R"({"modulatorsRate": 0})");
    EXPECT_EQ(numDefaultDivisions(), 26u);
    EXPECT_EQ(project.getOptions().inverseControlRate, 1.0f);
}

TEST_F(Project, RefusesAControlRateThatNoProductCouldMean) {
    // When both keys are present modulatorsRate decides, and its bad value leads to the default of
    // 128, not to the valid 64 beside it.
    load(R"({"modulatorsRate": 2147483647, "controlRate": 64})");
    EXPECT_EQ(project.getOptions().controlRate, 128);
    // This is 2^32 + 64. Cut to 32 bits it would become 64 and pass unnoticed, so the range has to
    // be checked on the wide number.
    load(R"({"controlRate": 4294967360})");
    EXPECT_EQ(project.getOptions().controlRate, 128);
    // One below the smallest 32-bit integer, which would wrap to a large positive value.
    load(R"({"modulatorsRate": -2147483649})");
    EXPECT_EQ(project.getOptions().controlRate, 128);
    // The upper limit itself is allowed and adds no message to the three expected below.
    load(R"({"controlRate": 8192})");
    EXPECT_EQ(project.getOptions().controlRate, 8192);
    EXPECT_THAT(
        boxes.lines(),
        ElementsAre(
            "Morvane Engine: modulatorsRate: 2147483647 is out of range for the frames per control tick, which "
            "are at most 8192; 128 are used",
            "Morvane Engine: controlRate: 4294967360 is out of range for the frames per control tick, which "
            "are at most 8192; 128 are used",
            "Morvane Engine: modulatorsRate: -2147483649 is out of range for the frames per control tick, which "
            "are at most 8192; 128 are used"));
}

TEST_F(Project, StopsAfterTheUserContentWithoutAProductId) {
    pack("extra.mvnz", "{}");
    // Loading ends before the options are taken over, so maxPolyphony stays at 64 instead of 8.
    // The user content has been opened by then, which is why its file system is available.
    load(R"({"vstid": "", "maxPolyphony": 8})");
    EXPECT_EQ(project.getNumExpansions(), 1);
    EXPECT_NE(project.getUserFileSystem(), nullptr);
    EXPECT_EQ(project.getOptions().maxPolyphony, 64);
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(Project, ReportsAMissingUserFolderAndStaysUsable) {
    // Must be set before load(), which reads it. The path uses a backslash, and the message has to
    // name the folder in the form that folder.path gives.
    description.setContentFolder(folder.path() + "\\gone");
    load(R"({"maxPolyphony": 8})");
    EXPECT_EQ(project.getOptions().maxPolyphony, 64);
    EXPECT_EQ(numDefaultDivisions(), 26u);
    // The user expansion exists even without its folder, so callers need no null check; saving
    // fails with a message instead.
    EXPECT_FALSE(project.getUserExpansion()->savePreset("Bass", "{}", true));
    EXPECT_THAT(boxes.lines(), ElementsAre("Error: " + folder.path("gone") + " is missing",
                                           "Morvane Engine: Unable to write presets/Bass.mvnp!\n"));
}

TEST_F(Project, DescribesEachExpansionByItsTwoFiles) {
    // Members of the wrong type count as absent: a name of 1 gives Factory and a hidden of 1 gives
    // false. Panel versions may come from either file, but the name M in panelVersions.json does
    // not replace N. Broken JSON in both files leaves the name empty and raises no message.
    const struct {
        const char *description, *panelVersions, *name, *id;
        bool playable, hidden;
    } cases[] = {
        {"", "", "Factory", "", true, false},
        {R"({"name": 1, "vstid": "TEST", "hidden": 1})", "", "Factory", "TEST", true, false},
        {R"({"name": "N", "expansionID": "ID", "hidden": true})", "{}", "N", "ID", true, true},
        {R"({"name": "N", "panelVersions": {"@New": 1}})", "{}", "N", "", false, false},
        {R"({"name": "N"})", R"({"name": "M", "panelVersions": {"@New": 1}})", "N", "", false, false},
        {R"({"name": "N"})", R"({"panelVersions": {"@Delay": 1}})", "N", "", true, false},
        {"{broken", "{broken", "", "", true, false},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(std::string(expected.description) + expected.panelVersions);
        folder.write("x/contentDescription.json", expected.description);
        folder.write("x/panelVersions.json", expected.panelVersions);
        // Built directly on the folder, without load(), so each round reads the two files just
        // rewritten.
        const MvnExpansion expansion(project, folder.path("x"));
        EXPECT_EQ(expansion.getDescription().name, expected.name);
        EXPECT_EQ(expansion.getDescription().id, expected.id);
        EXPECT_EQ(expansion.getDescription().playable, expected.playable);
        EXPECT_EQ(expansion.getDescription().hidden, expected.hidden);
    }
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(Project, ListsPresetsAtOnceAndSamplesWhenAsked) {
    for (const char* name : {"presets/b.mvnp", "presets/A.mvnp", "presets/a/c.mvnp", "presets/d.MVNP"})
        writeContent(name, "{}");
    load();
    MvnExpansion& main = *project.getExpansion(0);
    // d.MVNP is left out because the extension must match in case. Presets in subfolders keep
    // their path below presets.
    EXPECT_THAT(main.getPresets(), ElementsAre("A.mvnp", "a/c.mvnp", "b.mvnp"));

    std::vector<int> counts;
    const auto subscription =
        main.getSamplesSource().sizeChanged.subscribe([&](int count) { counts.push_back(count); });
    writeContent("samples/kick.mvns", "1");
    // Asking for an item lists the samples for the first time, which finds kick.mvns and reports a
    // size of 1.
    EXPECT_EQ(main.getSamplesSource().getItemText(0), "kick.mvns");
    writeContent("samples/snare.mvns", "2");
    // The list is kept once read, so the new file is unknown and index 1 is out of range until the
    // refresh reports a size of 2.
    EXPECT_THROW(main.getSamplesSource().getItemText(1), std::out_of_range);
    main.refresh(false, false, true);
    EXPECT_THAT(counts, ElementsAre(1, 2));

    // The folder is put in front just when it is not there yet, so resolving a path twice does no
    // harm.
    EXPECT_EQ(main.resolveSamplePath("kick.mvns"), "samples/kick.mvns");
    EXPECT_EQ(main.resolveSamplePath("samples/kick.mvns"), "samples/kick.mvns");
}

TEST_F(Project, SavesPresetsAndAsksBeforeOverwriting) {
    load();
    MvnExpansion& user = *project.getUserExpansion();
    int numChanges = 0;
    const auto subscription = project.presetsChanged.subscribe([&] { ++numChanges; });

    EXPECT_TRUE(user.savePreset("Bass", "first", true));
    EXPECT_EQ(project.getUserInstrument(0), "Bass.mvnp");
    // This answer to the question declines the overwrite. The question depends on the third
    // argument and on an existing file, so the first save asks nothing and the third replaces the
    // file silently.
    boxes.answer = 1;
    EXPECT_FALSE(user.savePreset("Bass", "second", true));
    EXPECT_EQ(folder.read("presets/Bass.mvnp"), "first");
    EXPECT_TRUE(user.savePreset("Bass", "third", false));
    EXPECT_EQ(folder.read("presets/Bass.mvnp"), "third");
    EXPECT_FALSE(user.savePreset("../../escaped", "x", false));

    // Two of the four saves succeeded; a declined or failed one must not announce a change.
    EXPECT_EQ(numChanges, 2);
    EXPECT_THAT(boxes.lines(), ElementsAre("Warning: presets/Bass.mvnp already exists. Overwrite it ?",
                                           "Morvane Engine: Unable to write presets/../../escaped.mvnp!\n"));
}

TEST(SampleLoaderThreads, RunsRequestsOnceAProjectHasStartedIt) {
    using Loader = Fendrel::Executionner<Mvn::SampleLoaderThread>;
    Testing::TestProject first;
    first.load();
    // Loading a project without the option does not start the loader.
    EXPECT_EQ(Loader::find(), nullptr);

    Testing::TestProject second;
    // Both projects ask for the loader, so the second request has to cope with one that is already
    // running.
    for (Testing::TestProject* instance : {&first, &second})
        instance->load(R"({"loadSamplesInBackground": true})");
    ASSERT_NE(Loader::find(), nullptr);

    std::promise<std::thread::id> loadedOn;
    // An exception in one request must not end the thread, or the next request would never run and
    // the wait below would hang.
    Loader::get().post(std::make_unique<Fendrel::LambdaToDelegate>([] { throw std::runtime_error("unreadable"); }));
    ASSERT_TRUE(Loader::get().post(
        std::make_unique<Fendrel::LambdaToDelegate>([&] { loadedOn.set_value(std::this_thread::get_id()); })));
    // get() blocks until the request has run, which keeps the promise captured by reference alive
    // long enough.
    EXPECT_NE(loadedOn.get_future().get(), std::this_thread::get_id());
    // Releases the shared loader so that it does not outlast the test and upset the null check
    // above on a repeated run.
    Fendrel::releaseExecutionners();
}

} // namespace
