/*
 * Checks what scripts can see and do through the project and file system bindings. The fixture
 * joins a project on disk to a script context: a test writes its files, then calls open(), which
 * loads the project, binds the native functions and defines the script globals main, home and ran.
 * Scripts are then evaluated and their results compared as text, so values pass through
 * JavaScript's string conversion. Requests that the engine sends out while a script runs are
 * answered by handlers the test subscribes.
 */
#include "engine/project/ProjectScripts.h"

#include "engine/base/text/Compression.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/file-systems/FileSystem.h"
#include "engine/script/ScriptContextOwner.h"
#include "tests/support/project/TestProject.h"
#include "tests/support/script/Scripts.h"
#include "tests/support/storage/Archives.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::StartsWith;

class ProjectScripts : public testing::Test, public Testing::TestProject {
protected:
    // The project has to be loaded first, because the last script looks up expansion 0 and keeps
    // it in a global. The context must exist before functions and globals can be put into it.
    void open() {
        load();
        scripts.createScriptContext();
        Mvn::bindProjectScriptApi(*scripts.getContext());
        Mvn::bindFileSystemScriptApi(*scripts.getContext());
        scripts.getContext()->setGlobal("project", &project);
        scripts.evaluate("var main = project.getExpansion(0), home = project.userExpansion, ran = [];");
    }

    void expectScripts(std::initializer_list<Testing::ScriptCase> cases) {
        Testing::expectScripts(*scripts.getContext(), cases);
    }

    Mvn::ScriptContextOwner scripts;
};

TEST_F(ProjectScripts, SeeTheExpansionsAndTheirLists) {
    writeContent("contentDescription.json", R"({"name": "Main", "expansionID": "MAIN", "hidden": true})");
    for (const char* name : {"presets/a.mvnp", "samples/s.mvns", "multisamples/m.mvnm"})
        writeContent(name, "{}");
    writeContent("packed.txt", *Fendrel::deflateZlib("unpacked"));
    // The user content lives in folder, apart from the factory content that writeContent fills. A
    // description placed there does not rename the user expansion.
    folder.write("contentDescription.json", R"({"name": "Ignored"})");
    open();

    // Converting an array to text turns null into nothing, so rows where null matters use
    // JSON.stringify. Multisamples count 0 although m.mvnm is on disk, because loading does not
    // list them.
    expectScripts({
        {"[project.numExpansions, project.getExpansion(1) === null, project.getExpansionById('MAIN') === main]",
         "1,true,true"},
        {"[project.getExpansionById('HOME') === home, home.id(), home.name()]", "true,HOME,User Content"},
        {"[main.name(), main.isHidden(), main.isPlayable()]", "Main,true,true"},
        {"JSON.stringify([main.numPresets(), main.getPreset(0), main.getPreset(1), main.getPreset(-1)])",
         R"([1,"a.mvnp",null,null])"},
        {"JSON.stringify([main.numSamples, main.getSample(0), main.getSample(1)])", R"([1,"s.mvns",null])"},
        {"JSON.stringify([main.numMultisamples(), main.getMultisample(0)])", "[0,null]"},
        {"[main.readFile('packed.txt'), main.readFile('missing')]", "unpacked,"},
        {"project.getExpansion('x')", "Error: Argument 0: expected int32_t, got string"},
        {"project.numExpansions = 3", "TypeError: Property does not have getter or setter."},
    });
    // The flags select presets, multisamples and samples, in that order.
    project.getExpansion(0)->refresh(false, true, false);
    expectScripts({{"[main.numMultisamples(), main.getMultisample(0)]", "1,m.mvnm"}});
}

TEST_F(ProjectScripts, KeepTheUserFileSystemAcrossSavesAndReloads) {
    writeContent("presets/factory.mvnp", "factory");
    open();
    scripts.evaluate("var files = project.userFilesystem");
    // This save updates the instrument list itself, whereas files.save below leaves the count at 1
    // until reloadUserInstruments runs. The list then holds a.mvnp and b.mvnp, so index 2 yields
    // nothing after the comma.
    project.getUserExpansion()->savePreset("b", "saved", false);

    expectScripts({
        {"[project.numUserInstruments, files.load('presets/b.mvnp')]", "1,saved"},
        {"[files.save('presets/a.mvnp', 'x'), project.numUserInstruments]", "true,1"},
        {"[files.copyFrom(files, 'presets/a.mvnp', 'a.bak', 0), files.copyFrom(null, 'a', 'b', 0)]", "true,false"},
        {"project.reloadUserInstruments(); [project.getUserInstrument(0), project.getUserInstrument(2)]", "a.mvnp,"},
        {"[files === project.userFilesystem, files.enumerate('bak')]", "true,a.bak"},
    });

    // The script still holds main and files after this second load, but their native objects are
    // gone. A call through them must end in a script error.
    load();
    expectScripts({{"files.load('a.bak')", "Error: Invalid native object for 'this'"},
                   {"main.name()", "Error: Invalid native object for 'this'"}});
}

TEST_F(ProjectScripts, AskTheEngineToLoadPresetsAndImportFiles) {
    writeContent("presets/a.mvnp", "{}");
    writeContent("library.js", "function twice(x) { return 2 * x; }");
    open();
    std::vector<std::string> loaded;
    const auto loading = shell.events.loadExpansionPresetRequest.subscribe(
        [&](const Mvn::MvnExpansion* expansion, const std::string& preset) {
            // Refreshing rebuilds the preset list in the middle of the request. The name is a
            // reference read afterwards, so it must not point into that list.
            project.getExpansion(0)->refresh(true, false, false);
            loaded.push_back(expansion->getDescription().name + "/" + preset);
        });
    const auto evaluating =
        shell.events.evaluateScriptRequest.subscribe([&](std::string& code) { code = scripts.evaluate(code); });

    // Indexes -1 and 1 lie outside the one-entry list and send no request. The imports run inside
    // a function, yet twice must become global, and the missing file must not stop the second
    // import.
    scripts.evaluate("main.loadPreset(-1); main.loadPreset(0); main.loadPreset(1);"
                     "(function() { main.importFile('missing.js'); main.importFile('library.js'); })();");
    EXPECT_THAT(loaded, ElementsAre("Factory/a.mvnp"));
    EXPECT_EQ(scripts.evaluate("twice(21)"), "42");
}

TEST_F(ProjectScripts, RunFromAFolderDespiteOneThatFails) {
    // At depth 0 just a.js and z.js qualify: the extension is compared with its case, a bare .js
    // has no extension, and d.js is one level down.
    for (const std::string name : {"a.js", "b.JS", ".js", "c.js.txt", "sub/d.js", "z.js"})
        writeContent("scripts/" + name, *Fendrel::deflateZlib("ran.push('" + name + "')"));
    writeContent("scripts/broken.js", "1 +");
    open();

    Mvn::runAllScriptsInFolder(scripts, project.getMainFileSystem(), "scripts/", 0);
    // splice also empties ran, so the second run below starts from nothing. Finding z.js here
    // shows that the run went on after broken.js.
    EXPECT_EQ(scripts.evaluate("ran.splice(0, 9)"), "a.js,z.js");
    EXPECT_THAT(boxes.lines(), ElementsAre(StartsWith("Script Error: SyntaxError")));
    Mvn::runAllScriptsInFolder(scripts, project.getMainFileSystem(), "scripts/", -1);
    EXPECT_EQ(scripts.evaluate("ran"), "a.js,sub/d.js,z.js");
}

TEST_F(ProjectScripts, TakeTheExtensionOfAFileNameWithoutTheStreamThatFollowsAColon) {
    open();
    // An archive can hold names with colons, which Windows does not accept in file names. The text
    // from the colon on is dropped first: e.js:1 counts as e.js and runs, while f:g.js counts as f
    // and does not.
    const std::string archive = Testing::writeArchive(folder, "streams.mvnz",
                                                      {{"scripts/e.js:1", "ran.push('e.js:1')"},
                                                       {"scripts/f:g.js", "ran.push('f:g.js')"},
                                                       {"scripts/h.js", "ran.push('h.js')"}});
    const auto files = Mvn::FileSystem::create(archive);
    ASSERT_NE(files, nullptr);

    Mvn::runAllScriptsInFolder(scripts, files.get(), "scripts/", 0);
    EXPECT_EQ(scripts.evaluate("ran"), "e.js:1,h.js");
}

} // namespace
