/*
 * Runs scripts against the plugin object of a started product and compares the text of their
 * results, and often what the native side then shows: files on disk, the host's chunk, MIDI output
 * and automation requests. The subjects range from settings and host parameters to file systems,
 * with their limits on writing, and other instances. One test adds a module of every registered
 * type and checks that each getter gives the same members. Scripts of one test share variables, so
 * their order matters.
 */
#include "engine/base/json/Parser.h"
#include "engine/effects/containers/ParallelEffectChain.h"
#include "engine/midi-players/pad/MidiPadPlayer.h"
#include "engine/midi-players/step-animator/MidiStepAnimator.h"
#include "engine/modulators/free-draw/MvnFreedrawCurve.h"
#include "engine/modulators/macros/MvnMacroControl.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/modules/registry/PluginFactory.h"
#include "engine/project/file-systems/WriteAreas.h"
#include "platform/os/Paths.h"
#include "tests/support/product/TestProduct.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

struct PluginObject : testing::Test, TestProduct {};

TEST_F(PluginObject, DescribesTheProductAndKeepsSettings) {
    start();
    // The scripts run in order in one context, and each result is compared as text. An array joins
    // its items with commas, and null or undefined leaves its place empty, so false and two absent
    // values read "false,,". Later pairs use what earlier ones stored: 'light' is the fallback
    // until 'dark' is set.
    expectScripts({
        {"[plugin.version, plugin.getVersion()]", "1.1.5.bc040bf312,1.1.5.bc040bf312"},
        {"[plugin.isVorlix, plugin.getRemoteFile('a'), plugin.updateServer]", "false,,"},
        {"try { plugin.isVorlix = true; 'set' } catch (error) { 'refused' }", "refused"},
        {"[plugin.getPluginDescriptionProperty('name', '?'), plugin.getPluginDescriptionProperty('no', '?')]",
         "Test,?"},
        {"plugin.getConfigurationProperty('skin', 'light')", "light"},
        {"plugin.setConfigurationProperty('skin', 'dark'); plugin.getConfigurationProperty('skin', '')", "dark"},
        {"plugin.bendRangeUp = 7; plugin.bendRangeDown = 5; [plugin.bendRangeUp, plugin.bendRangeDown]", "7,5"},
        {"plugin.oversampling = 2; plugin.oversampling = plugin.oversampling; plugin.oversampling", "2"},
        {"[plugin.numExpansions, plugin.getExpansion(-1) === null, plugin.getExpansion(1) === null]", "1,true,true"},
        {"plugin.project.getExpansion(0) === plugin.getExpansion(0)", "true"},
        {"try { plugin.getExpansion('x') } catch (error) { error.message }",
         "Argument 0: expected int32_t, got string"},
        {"plugin.tags = ['warm', 'wide']; plugin.stash = 'kept'; plugin.writeConfiguration(); plugin.tags",
         "warm,wide"},
    });
    EXPECT_THAT(folder.read("config.json"), HasSubstr("dark"));
    EXPECT_THAT(host->chunk(), testing::AllOf(HasSubstr("wide"), HasSubstr("kept")));
}

TEST_F(PluginObject, NoWriterFollowsALinkOutOfTheUsersFolder) {
    const TemporaryFolder elsewhere;
    std::error_code error;
    const auto linkOut = [&](const char* name, const std::string& target) {
        // After the first failure nothing more is linked, so error keeps its cause and the test is
        // skipped below.
        if (!error)
            std::filesystem::create_symlink(Fendrel::toPath(target), Fendrel::toPath(folder.path(name)), error);
    };
    // The links are in place before start(), so the product meets them where its own config file
    // and preset folders would be.
    linkOut("config.json", elsewhere.write("settings.json", "{}"));
    std::filesystem::create_directories(Fendrel::toPath(elsewhere.path("presets")));
    std::filesystem::create_directories(Fendrel::toPath(elsewhere.path("panelPresets")));
    linkOut("presets", elsewhere.path("presets"));
    linkOut("panelPresets", elsewhere.path("panelPresets"));
    if (error)
        GTEST_SKIP() << "this system makes no links";
    start();
    // The trailing 'ran' is reached only if the writer does not throw, so a refused write must
    // pass quietly.
    for (const char* writer : {
             "plugin.setConfigurationProperty('skin', 'dark'); plugin.writeConfiguration()",
             "plugin.saveQuickSlotPreset('A')",
             "plugin.bendRangeUp = 7",
             "plugin.instrument.tuningLocked = true",
             "plugin.saveUserPreset('Mine')",
             "plugin.instrument.saveParamsState()",
             "plugin.getModule('gain').saveUserPanelPreset('mine')",
         })
        EXPECT_EQ(evaluate(std::string(writer) + "; 'ran'"), "ran");
    // Destroys the instance first, so that anything it writes on closing is also caught by the
    // checks below.
    host.reset();
    EXPECT_EQ(elsewhere.read("settings.json"), "{}");
    EXPECT_TRUE(std::filesystem::is_empty(Fendrel::toPath(elsewhere.path("presets"))));
    EXPECT_TRUE(std::filesystem::is_empty(Fendrel::toPath(elsewhere.path("panelPresets"))));
}

TEST_F(PluginObject, ReachesHostParameters) {
    std::vector<float> automated;
    settings.intercept = [&](const Host::Request& request) {
        if (request.opcode == audioMasterAutomate)
            automated.push_back(request.opt);
        return std::nullopt;
    };
    start();
    // The NaN is dropped, so 0.75 stays, and randomizing leaves it too. Turning automation off
    // does not show at once: the last script still reads true.
    expectScripts({
        {"[level, plugin.getParameterName(level), plugin.getParameterName(-1)]", "0,Level,"},
        {"[plugin.getParameterDisplay(level, 0.25), plugin.getParameterNumSteps(7)]", "-6.0 dB,-1"},
        {"plugin.setParameterAutomated(level, 0.75); plugin.setParameter(level, NaN); plugin.getParameter(0)", "0.75"},
        {"plugin.randomizePreset('*', 1); [plugin.getParameter(level), plugin.getParameter(-1)]", "0.75,0"},
        {"plugin.enableParameterAutomation(level, false); plugin.isParameterAutomationEnabled(level)", "true"},
    });
    // Loading the saved state puts the switch into force: automation now reads false, and the
    // host's 0.125 no longer replaces 0.75.
    host->setChunk(host->chunk());
    host->setParameter(0, 0.125f);
    EXPECT_EQ(evaluate("[plugin.isParameterAutomationEnabled(level), plugin.getParameter(level)]"), "false,0.75");
    EXPECT_THAT(automated, ElementsAre(0.75f));
}

TEST_F(PluginObject, FindsAndRemovesModules) {
    content.writePreset("Init.mvnp", R"({"fxs": [{"path": "@Gain", "uid": "LP Filter"},
                                                 {"path": "@Gain", "uid": "Filter"}]})");
    start();
    // The star needs at least one character to stand for: '*Filter' gives LP Filter but not
    // Filter. A kind's getter checks the kind as well as the uid, so an effect is null to the four
    // others.
    expectScripts({
        {"[plugin.findModules('*Filter'), plugin.findModules('Filter')].join('|')", "LP Filter|Filter"},
        {"try { plugin.findModules(''); 'walked' } catch (error) { 'refused' }", "refused"},
        {"plugin.getEffect('Filter') === plugin.getModule('Filter') && plugin.getModule('Filter').uid", "Filter"},
        {"['getModulator', 'getOscillator', 'getMidiPlayer', 'getLayer'].map(function (kind) {"
         "    return plugin[kind]('Filter') === null; })",
         "true,true,true,true"},
        {"plugin.removeModule('Filter'); plugin.getModule('Filter')", "null"},
    });
}

TEST_F(PluginObject, AnswersWhileThereIsNoInstrumentYet) {
    // This script runs before the instrument exists. Seven of the eight items turn into empty text
    // and leave only commas; bendRangeUp reads 0. The calls in the first line must do nothing,
    // without an error box.
    content.write("scripts/main.js", R"(
        plugin.removeModule('gain'); plugin.saveUserPreset('x'); plugin.loadUserPreset('x'); plugin.stash = 'x';
        var early = [plugin.instrument, plugin.getModule('gain'), plugin.findModules('*n'), plugin.programName,
                     plugin.tags, plugin.getParameterName(0), plugin.getParameterDisplay(0, 1), plugin.bendRangeUp];)");
    start();
    EXPECT_EQ(evaluate("early"), ",,,,,,,0");
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(PluginObject, DestroysOnlyTheFileSystemsThatItMade) {
    start();
    // Destroying made ends that object, not its files: the user file system still reads new/a.txt,
    // and it survives its own destroy call because no script created it. createFilesystem makes
    // one level of folder, so a/b fails while a is missing.
    expectScripts({
        {"var made = plugin.createFilesystem(plugin.installDirectory + 'new'); made.save('a.txt', 'text')", "true"},
        {"plugin.destroyFilesystem(made); try { made.load('a.txt') } catch (error) { 'gone' }", "gone"},
        {"var user = plugin.project.userFilesystem; plugin.destroyFilesystem(user);"
         "plugin.destroyFilesystem(null); user.load('new/a.txt')",
         "text"},
        {"try { plugin.createFilesystem(plugin.installDirectory + 'a/b') } catch (e) { e.message.split(':')[0] }",
         "create_directory"},
    });
}

TEST_F(PluginObject, AStatesScriptChangesFilesOnlyInTheUsersFolderAndWhereTheUserChose) {
    const TemporaryFolder elsewhere;
    elsewhere.write("kept.bin", "kept");
    elsewhere.write("empty.mvnz", "");
    // Serialized as JSON, the path becomes a valid script literal even with backslashes. attempt
    // records the result or the first two parts of the error text, so that one refusal does not
    // stop the rest.
    const std::string script = "var out = " + mvnjson::value(elsewhere.path()).serialize() + R"(; var tried = [];
        function attempt(name, change) {
            try { tried.push(name + ' ' + change()); }
            catch (error) { tried.push(name + ' ' + error.message.split(':').slice(0, 2).join(':')); }
        }
        attempt('create', function() { return plugin.createFilesystem(out + '/made') !== null; });
        var there = plugin.createFilesystem(out);
        attempt('save', function() { return there.save('a.txt', 'x'); });
        attempt('copy', function() { return there.copyFrom(plugin.project.userFilesystem, 'config.json', 'b', 0); });
        attempt('archive', function() {
            return plugin.createFilesystem(out + '/empty.mvnz').copyFrom(there, 'kept.bin', 'c', 0);
        });
        attempt('read', function() { return there.load('kept.bin'); });
        attempt('own', function() { return plugin.createFilesystem(plugin.installDirectory + 'mine').save('a', 'x'); });
        plugin.createTimer("tried.push('later ' + there.save('later.txt', 'x')); ''", 100);)";
    mvnjson::value gain = mvnjson::parseOrNull(R"({"path": "@Gain", "uid": "gain"})");
    gain["js"] = script;
    start();
    host->setChunk(TestContent::state(R"({"fxs": [)" + gain.serialize() + "]}"));
    // Runs past the timer's 100, so the callback set by the script is tried as well.
    time.run(300);
    // Reading outside works, and so does saving under the install folder; creating, saving and
    // copying outside are refused, also in the timer's later call. An existing folder can still be
    // opened, since nothing is created then.
    EXPECT_EQ(evaluate("tried.join('|')"), "create create_directory: Permission denied|save false|copy false|"
                                           "archive false|read kept|own true|later false");
    EXPECT_EQ(elsewhere.read("kept.bin"), "kept");
    EXPECT_EQ(elsewhere.read("empty.mvnz"), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Fendrel::toPath(elsewhere.path())), {}), 2);

    // A folder that the user chose in a file dialog.
    engine().getContext()->getAttachment<Mvn::ChosenByUser>().areas->addFolder(elsewhere.path());
    // there was made while writing was refused, yet it saves now, so the refusal is not fixed when
    // the object is made.
    EXPECT_EQ(evaluate("there.save('a.txt', 'x') && plugin.createFilesystem(out + '/made').save('b.txt', 'y')"),
              "true");
    EXPECT_EQ(elsewhere.read("made/b.txt"), "y");
}

/// How a script adds a module of one kind to the instrument, and the getters of that kind besides `getModule`.
struct KindAccess {
    Mvn::ModuleKind kind;
    const char* adder;
    std::vector<std::string> getters;
};

// Each kind in the registry needs a row, or the test below stops at the first type without one.
const KindAccess kKindAccess[] = {
    {Mvn::ModuleKind::Effect, "addEffect", {"plugin.getEffect", "plugin.instrument.getEffect"}},
    {Mvn::ModuleKind::Modulator, "addModulator", {"plugin.getModulator", "plugin.instrument.getModulator"}},
    {Mvn::ModuleKind::MidiPlayer, "addMidiPlayer", {"plugin.getMidiPlayer", "plugin.instrument.getMidiPlayer"}},
    {Mvn::ModuleKind::Oscillator, "addOscillator", {"plugin.getOscillator", "plugin.instrument.getOscillator"}},
    {Mvn::ModuleKind::Utility, "addUtility", {"plugin.instrument.getUtility"}},
};

/// A member of each class that has members of its own, for the modules that are of that class.
struct ClassMember {
    bool (*isOf)(const Mvn::MvnPlugin* module);
    const char* member;
};

template <typename Class>
bool isOf(const Mvn::MvnPlugin* module) {
    return dynamic_cast<const Class*>(module) != nullptr;
}

// dynamic_cast also accepts derived classes, so one module can match several rows, and the first
// row holds for every module.
const ClassMember kClassMembers[] = {
    {isOf<Mvn::MvnPlugin>, "getParameter"},
    {isOf<Mvn::MvnModulator>, "createLink"},
    {isOf<Mvn::ParallelEffectChain>, "getModuleByName"},
    {isOf<Mvn::MvnMacroControl>, "controlTypes"},
    {isOf<Mvn::MvnFreedrawCurve>, "surpriseMe"},
    {isOf<Mvn::MidiPadPlayer>, "triggerNote"},
    {isOf<Mvn::StepAnimator::MidiStepAnimator>, "getStepEntryQmod"},
};

// Lists the names found on the prototypes, from the object's nearest one up to but without
// Object.prototype. Properties set on the object itself are left out, and sorting lets two results
// be compared as strings.
constexpr const char* kMembersOf = R"(
    function membersOf(object) {
        var names = [];
        for (var link = Object.getPrototypeOf(object); link !== null && link !== Object.prototype;
             link = Object.getPrototypeOf(link))
            names = names.concat(Object.getOwnPropertyNames(link));
        return names.sort().join(' ');
    })";

TEST_F(PluginObject, GivesEveryModuleTypeTheMembersOfEveryClassAboveItThroughEveryGetter) {
    start();
    const std::vector<const Mvn::MvnPluginInfo*> types = Mvn::PluginFactory::instance().getTypes();
    // With an empty registry the loops below would pass without testing anything.
    ASSERT_GT(types.size(), 100u);

    // What each getter gives as the first thing that a new script context asks for, and what adding gave.
    struct Module {
        const Mvn::MvnPluginInfo* type;
        std::string uid;
        std::vector<std::string> getters;
        // Member names keyed by the getter's expression, or by "adding" for the object that the
        // add call returned.
        std::map<std::string, std::string> members;
    };
    std::vector<Module> modules;
    evaluate(kMembersOf);
    for (const Mvn::MvnPluginInfo* type : types) {
        const auto access = std::ranges::find(kKindAccess, type->kind, &KindAccess::kind);
        ASSERT_NE(access, std::end(kKindAccess)) << type->typeId;
        Module module{type, "m" + std::to_string(modules.size()), access->getters, {}};
        module.getters.insert(module.getters.begin(), {"plugin.getModule", "plugin.instrument.getModule"});
        const std::string added = "plugin.instrument." + std::string(access->adder) + "('" + std::string(type->typeId) +
                                  "', '" + module.uid + "', '')";
        module.members["adding"] = evaluate("membersOf(" + added + ")");
        modules.push_back(std::move(module));
    }
    // Round n asks each module's getter n in a fresh context, so no answer can rest on an object
    // that another getter made there. Effects have four getters and utilities three; the round
    // with getter 4 finds none left and ends the loop.
    for (std::size_t getter = 0;; ++getter) {
        bool any = false;
        // The new context does not know membersOf, so it is defined again; the modules stay in the
        // instrument.
        engine().createScriptContext();
        evaluate(kMembersOf);
        for (Module& module : modules) {
            if (getter < module.getters.size()) {
                any = true;
                module.members[module.getters[getter]] =
                    evaluate("membersOf(" + module.getters[getter] + "('" + module.uid + "'))");
            }
        }
        if (!any)
            break;
    }

    for (const Module& module : modules) {
        SCOPED_TRACE(module.type->typeId);
        const Mvn::MvnPlugin* native = engine().getInstrument()->findModule(module.uid);
        ASSERT_NE(native, nullptr);
        const std::string& added = module.members.at("adding");
        for (const auto& [getter, members] : module.members)
            EXPECT_EQ(members, added) << getter;
        for (const ClassMember& expected : kClassMembers) {
            if (expected.isOf(native)) {
                EXPECT_THAT(added, HasSubstr(expected.member));
            }
        }
    }
}

TEST_F(PluginObject, SendsMidiAndHearsOfLearnedPads) {
    start();
    // The channel wraps at 16 and the controller at 128: 35 gives 3, so the status is 0xB3, and
    // 129 gives 1.
    evaluate("var pad; plugin.whenPadLearned = function (uid) { pad = uid; };"
             "plugin.sendNoteOn(0, 60, 100); plugin.sendMidiCC(35, 129, 2);");
    engine().getPluginEvents().padLearned.fire("kick");
    EXPECT_EQ(evaluate("pad"), "kick");

    // Gives the messages a block to leave with; they come out in the order sent.
    render(Signal(64));
    const std::vector<VstMidiEvent> sent = host->takeMidiOutput();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_THAT(sent[0].midiData, ElementsAre(0x90, 60, 100, 0));
    EXPECT_THAT(sent[1].midiData, ElementsAre(0xB3, 1, 2, 0));
}

TEST_F(PluginObject, RunsCodeInOtherInstances) {
    start();
    const auto other = instantiate();
    evaluate("var who = 'me'");
    engineOf(*other).evaluate("var who = 'other'");
    // 1 runs the code here first and then in the other instance, 2 the other way round, and 0
    // leaves this one out.
    expectScripts({{"plugin.runOnAllInstances('who', 1)", "me,other"},
                   {"plugin.runOnAllInstances('who', 2)", "other,me"},
                   {"plugin.runOnAllInstances('who', 0)", "other"}});
}

} // namespace
