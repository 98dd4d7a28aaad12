/*
 * Checks how presets in a module's own folder are listed, loaded and saved. The fixture fills the
 * content file system with a good file, a broken one, one of another type, one in a subfolder and
 * one outside the folder, while saved presets go to the user's file system. Offset tells whether a
 * program was loaded: it starts at 0.25, and the prepared program sets it to 1. Loading is framed
 * by two script notices, and a script may remove the module during the first.
 */
#include "engine/base/json/Parser.h"
#include "engine/modules/script/PanelPresets.h"
#include "engine/project/file-systems/FileSystem.h"
#include "tests/engine/modules/core/Probe.h"

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

// Entry 0 would bypass the module and entry 5 is Offset, so one load shows both what a preset
// changes and what it must leave alone.
constexpr const char* kLoudProgram = R"({"programName": "Loud", "parameters": [0.0, "-", "-", "-", "-", 1.0]})";

struct PanelPresets : testing::Test {
    ProbeRig rig{{},
                 {.description = R"({"wantsPanelPresetNotifications": true})",
                  .content = {{"panelPresets/@Probe/a.json", kLoudProgram},
                              {"panelPresets/@Probe/a b.json", "{broken"},
                              {"panelPresets/@Probe/b.txt", ""},
                              {"panelPresets/@Probe/sub/c.json", "{}"},
                              {"panelPresets/outside.json", kLoudProgram}}}};
    Mvn::MvnPlugin& module = rig.module();
    Mvn::FileSystem* content = rig.project.project.getMainFileSystem();
    Mvn::FileSystem* user = rig.project.project.getUserFileSystem();
};

TEST_F(PanelPresets, AreListedByName) {
    // Listing does not open the files, so the broken one appears and only the .txt is left out.
    // The order is that of the bare names: by file name "a b.json" would come before "a.json", as
    // a space sorts before a dot.
    EXPECT_THAT(getPanelPresetsFromFilesystem(module, "", content), ElementsAre("a", "a b", "sub/c"));
    EXPECT_THAT(getPanelPresetsFromFilesystem(module, "sub", content), ElementsAre("c"));
    EXPECT_THAT(getPanelPresetsFromFilesystem(module, "", nullptr), IsEmpty());
}

TEST_F(PanelPresets, LoadBetweenTwoNoticesAndLeaveTheBypass) {
    // This uid would end the string literal in the notice if it were pasted in as it is. Quote,
    // backslash and newline have to arrive as hexadecimal escapes, so that the whole uid stays one
    // argument.
    module.setUid("a\"); evil(\\\n");
    std::vector<std::pair<std::string, float>> notices;
    // Offset is noted with each notice: 0.25 in the first and 1.0 in the second prove that the
    // program is loaded between them.
    const auto subscription = rig.events().evaluateScriptRequest.subscribe(
        [&](const std::string& code) { notices.emplace_back(code, rig.get("Offset")); });

    setPanelPresetByName(module, "a.json", content);
    EXPECT_EQ(module.getProgramName(), "Loud");
    EXPECT_FALSE(module.isBypassed());
    EXPECT_THAT(notices,
                ElementsAre(std::pair(R"js(plugin.beforePanelPresetChanged("a\x22); evil(\x5c\x0a");)js", 0.25f),
                            std::pair(R"js(plugin.whenPanelPresetChanged("a\x22); evil(\x5c\x0a");)js", 1.0f)));

    // A file that cannot be parsed changes nothing, yet both notices are still sent, which makes
    // four in all.
    setPanelPresetByName(module, "a b", content);
    EXPECT_EQ(rig.get("Offset"), 1.0f);
    EXPECT_EQ(notices.size(), 4u);
}

TEST_F(PanelPresets, SurviveAScriptThatDeletesTheModule) {
    int numNotices = 0;
    // The module goes away inside the first notice, and the second must still come. The fixture's
    // reference to it is not used after the load.
    const auto subscription = rig.events().evaluateScriptRequest.subscribe([&](const std::string&) {
        if (++numNotices == 1)
            rig.remove(module);
    });
    setPanelPresetByName(module, "a", content);
    EXPECT_EQ(numNotices, 2);
}

TEST_F(PanelPresets, ComeBackUnderANameWithADot) {
    // The ".5" must not be taken for a file extension, neither when ".json" is added on saving nor
    // when the listed name is loaded again.
    module.setProgramName("Pad 1.5");
    rig.set("Offset", 0.75f);
    ASSERT_TRUE(savePanelPreset(module, "Mine", user));
    EXPECT_EQ(mvnjson::parseOrNull(user->readFile("panelPresets/@Probe/Mine/Pad 1.5.json")).getString("self"),
              "module");

    // Offset is moved away first, so 0.75 can only come from the file.
    rig.set("Offset", 0.0f);
    setPanelPresetByName(module, getPanelPresetsFromFilesystem(module, "", user).at(0), user);
    EXPECT_EQ(rig.get("Offset"), 0.75f);
}

TEST_F(PanelPresets, ComeBackUnderAnEmptyName) {
    // Saved as ".json", which no listing offers; the empty name still reaches it.
    module.setProgramName("");
    rig.set("Offset", 0.75f);
    ASSERT_TRUE(savePanelPreset(module, "", user));
    rig.set("Offset", 0.0f);
    setPanelPresetByName(module, "", user);
    EXPECT_EQ(rig.get("Offset"), 0.75f);
}

TEST_F(PanelPresets, StayInsideTheirFolder) {
    // Parent steps, leading slashes and a drive letter, with both kinds of slash. Even "sub/..",
    // which would end up in the preset folder again, is refused.
    for (const char* folder : {"..", "sub/..", "sub\\..\\..", "/sub", "\\sub", "C:sub"}) {
        SCOPED_TRACE(folder);
        EXPECT_THAT(getPanelPresetsFromFilesystem(module, folder, content), IsEmpty());
        // For ".." this path leads to a preset that really exists, so an Offset still at 0.25
        // shows a refusal and not merely a missing file.
        setPanelPresetByName(module, folder + std::string("/outside"), content);
        EXPECT_EQ(rig.get("Offset"), 0.25f);

        module.setProgramName("name");
        EXPECT_FALSE(savePanelPreset(module, folder, user));
        // The program name becomes part of the path too, so it has to be held to the same rule as
        // the folder.
        module.setProgramName(folder + std::string("/name"));
        EXPECT_FALSE(savePanelPreset(module, "", user));
    }
}

} // namespace
