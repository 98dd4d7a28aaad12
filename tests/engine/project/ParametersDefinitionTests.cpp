#include "engine/project/parameters/ParametersDefinition.h"

#include "tests/support/project/TestProject.h"
#include "tests/support/script/Scripts.h"

#include <gmock/gmock.h>

namespace {

using Mvn::ParameterRelation;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

/// The definition only keeps and compares module addresses, so any address will do.
struct Modules final : Mvn::ModuleDirectory {
    // The address of a map value serves as the module. Map nodes stay put while others are added,
    // so the addresses are stable, but they must never be dereferenced as plug-ins.
    Fendrel::InternalPlugin* findModuleByPath(const std::string& path) const override {
        ++numLookups;
        return present.contains(path) ? reinterpret_cast<Fendrel::InternalPlugin*>(&present.at(path)) : nullptr;
    }
    // Does not count as a lookup. With "lfo" erased from the map, at() would throw, so a test that
    // gets nullptr then shows that this was not asked.
    const Fendrel::ModulationLinksModel* findModulatorByPath(const std::string& path) const override {
        return path == "lfo" ? reinterpret_cast<const Fendrel::ModulationLinksModel*>(&present.at(path)) : nullptr;
    }

    // Mutable, because the tests change the set of modules and reset the count on a const
    // directory.
    mutable std::map<std::string, double> present;
    mutable int numLookups = 0;
};

class ParametersDefinition : public Testing::ScriptTest, public Testing::TestProject {
protected:
    // May be called repeatedly in one test; the records are replaced, while the message boxes add
    // up.
    void define(std::string_view text) {
        writeContent("parameters.json", text);
        load();
        definition.init(context.get());
    }

    const Mvn::ParameterRecord& record(int index) const { return definition.getRecords().at(index); }

    Mvn::ParametersDefinition& definition = project.getParametersDefinition();
};

TEST_F(ParametersDefinition, ListsParametersAndNamesThemForScripts) {
    // The bare 7 still takes up an index, so there are five parameters. Of two equal ids the later
    // wins, and the id "undefined" must not hide the script language's own undefined.
    define(R"({"pg": ["Filter"], "p": [{"id": "cutoff", "n": "Cutoff", "fl": 5, "pg": 0, "r": "tone"},
               {"id": "twin", "cba": false}, {"id": "twin", "pg": 1.0}, {"id": "undefined"}, 7]})");

    EXPECT_EQ(definition.getNumParameters(), 5);
    EXPECT_EQ(evaluate("[cutoff, twin, typeof undefined]"), "0,2,undefined");
    EXPECT_EQ(definition.getParameterIndex("twin"), 2);
    EXPECT_EQ(definition.getParameterName(0), "Cutoff");
    // With "fl" at 5 only flag 1 is reported; 4 is not, although its bit is set.
    for (int flag = -1; flag <= 4; ++flag)
        EXPECT_EQ(definition.hasFlag(0, flag), flag == 1) << flag;
    EXPECT_FALSE(definition.canBeAutomated(1));
    EXPECT_EQ(definition.getGroupName(definition.getGroupIndex(0)), "Filter");
    // The only group has index 0, so a "pg" of 1.0 yields -1 and not an index past the list.
    EXPECT_EQ(definition.getGroupIndex(2), -1);
    // "*" matches a parameter that names some randomize group, but not one without "r".
    EXPECT_TRUE(definition.isInRandomizeGroup(0, "*") && definition.isInRandomizeGroup(0, "tone"));
    EXPECT_FALSE(definition.isInRandomizeGroup(1, "*") || definition.isInRandomizeGroup(0, "time"));

    // Both neighbours of the valid range 0 to 4 give empty texts and false instead of failing.
    for (const int index : {-1, 5}) {
        EXPECT_EQ(
            definition.getParameterName(index) + definition.getParameterId(index) + definition.getGroupName(index), "");
        EXPECT_FALSE(definition.canBeAutomated(index));
    }
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(ParametersDefinition, ReadsMappingEntries) {
    // A list in "t" becomes one entry per path with the same "p". "M" is ignored beside "m", and a
    // single mapping without "t" gives no entry.
    define(R"([{"m": {"t": ["A", "B"], "p": 2}, "M": ["ignored"]}, {"m": {"p": 1}},
               {"m": [{"t": "lfo", "ml": 1, "p": 3, "l": 0.2, "h": 1, "x1": 0.5}, {"t": "A", "x2": 0}, {"p": 4}]}])");

    ASSERT_EQ(record(0).entries.size(), 2u);
    EXPECT_EQ(record(0).entries[1].target.getPath(), "B");
    EXPECT_EQ(record(0).entries[1].parameter, 2);
    EXPECT_THAT(record(0).drivenIds, IsEmpty());
    EXPECT_THAT(record(1).entries, IsEmpty());

    const auto& entries = record(2).entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].linkIndex, 1);
    EXPECT_EQ(entries[0].outputLow, 0.2f);
    // The input range runs from 0.5 to the default 1, so its width is 0.5 and the inverse 2. The
    // next entry has zero width, for which 1 is stored in place of a division by zero.
    EXPECT_EQ(entries[0].inverseInputWidth, 2.0f);
    EXPECT_EQ(entries[1].inverseInputWidth, 1.0f);
    EXPECT_FALSE(entries[1].drivesLink());
    // Inside a list, an entry without "t" keeps its place but its "p" of 4 is not read.
    EXPECT_EQ(entries[2].parameter, 0);
}

TEST_F(ParametersDefinition, ReadsSwitchesTriggersAndValueTexts) {
    // "tr" makes a trigger only together with "fl" 1, which also sets two steps and takes the
    // texts from "sd0" and "sd1". In the last record a value that is not text voids the whole "cd"
    // list, and only the first character of the delimiter counts.
    define(R"([{"fl": 1, "tr": true, "sd0": "Off", "sd1": "On"}, {"tr": true, "st": 5, "d": 1, "cd": ["a", "b", "c"]},
               {"cd": ["a", 1], "sd0": "Off", "sd1": "On", "pa": [1, 0], "submenuDelimiter": "/-"}])");

    EXPECT_TRUE(record(0).isTrigger);
    EXPECT_EQ(record(0).stepCount, 2);
    EXPECT_THAT(record(0).valueTexts, ElementsAre("Off", "On"));
    EXPECT_FALSE(record(1).isTrigger);
    EXPECT_EQ(record(1).stepCount, 5);
    EXPECT_EQ(record(1).defaultValue, 1.0f);
    EXPECT_THAT(record(1).valueTexts, ElementsAre("a", "b", "c"));
    EXPECT_THAT(record(2).valueTexts, IsEmpty());
    EXPECT_THAT(record(2).reapplyIndices, ElementsAre(1, 0));
    EXPECT_EQ(record(2).submenuDelimiter, '/');
}

TEST_F(ParametersDefinition, ResolvesIdsAndBreaksCycles) {
    define(R"({"p": [{"id": "a", "M": ["b", "nobody", "a", "c"]}, {"id": "b", "M": ["c"]}, {"id": "c", "M": ["a"]}],
               "pr": [{"src": "a", "dst": "b", "full": true, "delay": 3}, {"src": "a", "dst": "c", "full": false},
                      {"src": "a", "dst": "c", "mode": 3, "full": true, "endEdit": true}, {"src": "a", "dst": "a"},
                      {"src": "x", "dst": "y"}]})");

    // Unknown ids and the parameter itself are dropped. The link from c back to a goes too, as it
    // would close a loop through a.
    EXPECT_THAT(record(0).drivenIndices, ElementsAre(1, 2));
    EXPECT_THAT(record(1).drivenIndices, ElementsAre(2));
    EXPECT_THAT(record(2).drivenIndices, IsEmpty());
    // The second number is 1 for "full" true, 2 for false and 0 for neither, and an explicit
    // "mode" overrides it. Unlike the driving lists, relations may point back to their own source.
    EXPECT_THAT(record(0).relations, ElementsAre(ParameterRelation{1, 1, 3, false}, ParameterRelation{2, 2, 0, false},
                                                 ParameterRelation{2, 3, 0, true}, ParameterRelation{0, 0, 0, false}));
    EXPECT_THAT(boxes.lines(), ElementsAre("Error looking up parameter: nobody", "Error looking up parameter: x",
                                           "Error looking up parameter: y"));
}

TEST_F(ParametersDefinition, ReportsBadFilesAndRecords) {
    // Only the first two texts raise a box; the other two are valid JSON without parameters and
    // pass quietly.
    for (const char* text : {"", "[{", R"({"c": 1})", "3"}) {
        define(text);
        EXPECT_EQ(definition.getNumParameters(), 0) << text;
    }
    // Reading stops at the bad "d": the unit before it is kept and "st" stays at -1. The next
    // record is read as usual.
    define(R"([{"n": "Bad", "u": "Hz", "d": "text", "st": 4}, {"st": 4}])");

    EXPECT_EQ(record(0).unit, "Hz");
    EXPECT_EQ(record(0).stepCount, -1);
    EXPECT_EQ(record(1).stepCount, 4);
    EXPECT_THAT(boxes.lines(), ElementsAre("Morvane Engine: Parameters definition not found",
                                           StartsWith("Error loading parameters.json: syntax error at line 1 near: "),
                                           "Error: Error parsing parameter:Bad"));
}

TEST_F(ParametersDefinition, HoldsAutomationFlagsWhileAnInstrumentIsBound) {
    define("[{}]");
    const Modules modules;
    definition.bindInstrument(modules);
    // While bound, the new flag is only held back. It takes effect at the next bind or, as the end
    // of this test shows, when the module caches are cleared.
    definition.setCanBeAutomated(0, false);
    EXPECT_TRUE(definition.canBeAutomated(0));
    definition.bindInstrument(modules);
    EXPECT_FALSE(definition.canBeAutomated(0));
    definition.setCanBeAutomated(0, true);
    definition.clearModuleCaches();
    EXPECT_TRUE(definition.canBeAutomated(0));
}

TEST_F(ParametersDefinition, RemembersModulesUntilTheyGo) {
    define(R"([{"m": {"t": ["lfo", "gain"]}, "du": "lfo"}])");
    const Mvn::ModuleTarget& lfo = record(0).entries[0].target;
    const Mvn::ModuleTarget& gain = record(0).entries[1].target;
    const Modules modules;
    modules.present = {{"lfo", 0.0}, {"gain", 0.0}};
    definition.bindInstrument(modules);

    // Binding has already resolved the targets, so from here on the count must stay at zero.
    modules.numLookups = 0;
    EXPECT_NE(lfo.findModulator(modules), nullptr);
    EXPECT_EQ(gain.findModulator(modules), nullptr);
    // Forgets this one module; "gain" is still answered from memory.
    definition.forgetModule(lfo.findModule(modules));
    EXPECT_NE(gain.findModule(modules), nullptr);
    EXPECT_EQ(modules.numLookups, 0);

    modules.present.clear();
    EXPECT_EQ(lfo.findModulator(modules), nullptr);
    EXPECT_EQ(record(0).displayModule.findModule(modules), nullptr);
    // Until now "gain" could keep its old address. Clearing makes it look again, and the directory
    // is empty.
    definition.clearModuleCaches();
    EXPECT_EQ(gain.findModule(modules), nullptr);
}

TEST(HostParameterSet, HandsOverEachIndexOnceInOrder) {
    Mvn::HostParameterSet set;
    set.setSize(130);
    // Index -1 and index 130, which equals the size, are ignored, and the second 64 adds nothing.
    for (const int index : {129, 64, -1, 130, 63, 64})
        set.insert(index);
    std::vector<int> drained;
    // The first pass empties the set, so the second must add nothing to the list.
    for (int pass = 0; pass < 2; ++pass)
        set.drain([&](int index) { drained.push_back(index); });
    EXPECT_THAT(drained, ElementsAre(63, 64, 129));
}

} // namespace
