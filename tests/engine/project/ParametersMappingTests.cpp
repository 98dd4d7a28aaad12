/*
 * Checks how host parameters reach module parameters and modulation links, and how values, texts
 * and steps come back. The fixture is itself the module directory: it resolves "A" and "B" through
 * a registry and gives out one set of links for "B". define() must run first, as it loads the
 * records, binds the directory and sizes the value list. Tests then write host values, read them
 * back from the modules, or run pending actions and collect the notices sent to the host.
 */
#include "engine/base/modulation/ModulationLinksModel.h"
#include "engine/project/parameters/ParametersDefinition.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/project/TestProject.h"
#include "tests/support/shell/ProbePlugin.h"

#include <gmock/gmock.h>

namespace {

using Link = Fendrel::ModulationLinkModel;
using testing::ElementsAre;
using testing::IsEmpty;

/// An instrument of the modules "A" and "B", of which "B" is a modulator with one link.
class ParametersMapping : public testing::Test, public Testing::TestProject, public Mvn::ModuleDirectory {
protected:
    // Binding follows init because it resolves the targets of the records just read, and the
    // values need one slot per record. Each call adds a link, so one call per test keeps "B" at a
    // single link.
    void define(std::string_view text) {
        links.addLink();
        writeContent("parameters.json", text);
        load();
        definition.init(nullptr);
        definition.bindInstrument(*this);
        values.resize(definition.getRecords().size());
    }

    Fendrel::InternalPlugin* findModuleByPath(const std::string& path) const override { return registry.find(path); }
    const Fendrel::ModulationLinksModel* findModulatorByPath(const std::string& path) const override {
        return path == "B" ? &links : nullptr;
    }

    void write(int index, float value) { definition.applyParameter(*this, values, index, value); }
    float readBack(int index) { return definition.getValueFromModules(*this, values, index); }
    // The default of -1 asks for the text of the current value; from 0 up, the text is for the
    // value given.
    std::string text(int index, float value = -1.0f) {
        return definition.getParameterDisplay(*this, values, index, value);
    }

    // Draining empties the set, so a second call returns only what has been added since.
    static std::vector<int> take(Mvn::HostParameterSet& set) {
        std::vector<int> indices;
        set.drain([&](int index) { indices.push_back(index); });
        return indices;
    }

    std::vector<std::string> tick() {
        definition.runPendingActions(shell);
        return shell.takeHostNotices();
    }

    // Declared before the probes, which receive it on construction and are destroyed before it.
    Fendrel::PluginRegistry registry;
    Testing::ProbePlugin a{shell.events, registry, "A"};
    Testing::ProbePlugin b{shell.events, registry, "B"};
    mutable Fendrel::ModulationLinksModel links;
    Mvn::ParametersDefinition& definition = project.getParametersDefinition();
    std::vector<Fendrel::Relaxed<float>> values;
};

TEST_F(ParametersMapping, MapsRangesBothWays) {
    // "gone" resolves to no module and is passed over in both directions, so the entry for "A"
    // decides.
    define(R"([{"m": [{"t": "gone"}, {"t": "A", "p": 1, "l": 0.2, "h": 0.8, "x1": 0.5}]},
               {"m": {"t": "A", "p": 2, "x1": 0.5, "x2": 0.5}}, {"m": {"t": "A", "p": 3, "l": 0.5, "h": 0.5}}])");

    // Below "x1" the low end holds. At 0.75 the input is halfway from 0.5 to 1, which gives 0.2 +
    // 0.5 * 0.6 = 0.5. In reverse, a module value of 1.0 lies beyond 0.8 and is limited to host
    // value 1.
    for (const auto& [host, module] : {std::pair{0.25f, 0.2f}, {0.75f, 0.5f}, {1.0f, 0.8f}}) {
        EXPECT_EQ(Testing::countAllocations([&, host = host] { write(0, host); }), 0u);
        EXPECT_FLOAT_EQ(a.getParameter(1), module);
    }
    for (const auto& [module, host] : {std::pair{0.5f, 0.75f}, {1.0f, 1.0f}}) {
        a.setParameter(1, module);
        EXPECT_FLOAT_EQ(readBack(0), host);
    }
    // With "x1" equal to "x2" the mapping is a switch, and 0.5 itself belongs to the low side. It
    // comes after 0.51 so that the 0 has to be written, not merely left over.
    for (const auto& [host, module] : {std::pair{0.49f, 0.0f}, {0.51f, 1.0f}, {0.5f, 0.0f}}) {
        write(1, host);
        EXPECT_EQ(a.getParameter(2), module);
    }
    // Equal output ends cannot be inverted; the answer is 0 and not the result of a division by
    // zero.
    EXPECT_EQ(readBack(2), 0.0f);
}

TEST_F(ParametersMapping, DrivesOtherParameters) {
    define(R"([{"M": ["middle", "b"]}, {"id": "middle", "M": ["a"]}, {"id": "a", "m": {"t": "A", "p": 1}},
               {"id": "b", "m": {"t": "B", "p": 2}}, {}])");

    // The value goes to "middle", through it to "a", and to "b". The last parameter is not driven
    // and stays at 0.
    write(0, 0.3f);
    EXPECT_THAT(values, ElementsAre(0.3f, 0.3f, 0.3f, 0.3f, 0.0f));
    EXPECT_EQ(b.getParameter(2), 0.3f);
    EXPECT_THAT(take(definition.getActivity().changed), ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(text(0), "A.1=30");
    EXPECT_EQ(definition.getDisplayName(*this, 0), "P1");

    definition.beginEdit(*this, 0);
    definition.endEdit(*this, 0);
    EXPECT_THAT(b.takeNotes(), ElementsAre("begin 2", "end 2"));

    // An unmapped parameter survives a refresh only after a state of host values.
    a.setParameter(1, 0.5f);
    write(4, 0.75f);
    definition.clearPendingActions();
    definition.refreshHostValues(*this, values);
    // Parameter 0 reads back through the first one it drives, down to "A", hence 0.5, while "b"
    // keeps 0.3.
    EXPECT_THAT(values, ElementsAre(0.5f, 0.5f, 0.5f, 0.3f, 0.75f));
    // Binding again ends the protection of the unmapped value, so the next refresh resets it to 0.
    definition.bindInstrument(*this);
    definition.refreshHostValues(*this, values);
    EXPECT_EQ(values[4], 0.0f);
}

TEST_F(ParametersMapping, ParametersThatReapplyEachOtherEndAtTheNewValue) {
    define(R"([{"m": {"t": "A"}, "pa": [1, 99, -1]}, {"m": {"t": "B"}, "pa": [0]}])");
    // Set directly, so "B" has not received 0.25 yet and can get it only by being reapplied. The
    // two name each other, so the chain has to end by itself, and 99 and -1 must be skipped.
    values[1] = 0.25f;
    write(0, 0.75f);
    EXPECT_EQ(a.getParameter(0), 0.75f);
    EXPECT_EQ(b.getParameter(0), 0.25f);
}

TEST_F(ParametersMapping, WritesReadsAndNamesEveryLinkProperty) {
    std::string records;
    for (int property = 0; property <= 7; ++property)
        records += R"({"m": {"t": "B", "ml": 0, "p": )" + std::to_string(property) + "}},";
    // Link 5 does not exist and "A" is no modulator; writes to either are dropped and they read as
    // 0.
    define('[' + records + R"({"m": {"t": "B", "ml": 5, "p": 2}}, {"m": {"t": "A", "ml": 0, "p": 2}}])");

    const struct {
        float written, read, defaultValue;
        std::string_view text;
    } cases[] = {{0.5f, 0, 1, "OFF"},
                 {0.25f, 0.25f, 0, "25 %"},
                 {0.75f, 0.75f, 1, "75 %"},
                 {0.5f, 0.5f, 1, "50 %"},
                 {0.5f, 0.6f, 1, Link::getPolarityName(3)},
                 {7.0f, 1, 1, Link::getShaperName(14)},
                 {0.125f, 0.125f, 1, "12 %"},
                 {1, 0, 0, "??"},
                 {1, 0, 1, "0 %"},
                 {1, 0, 1, "0 %"}};
    for (int index = 0; const auto& expected : cases) {
        write(index, expected.written);
        EXPECT_FLOAT_EQ(readBack(index), expected.read) << index;
        EXPECT_EQ(text(index), expected.text) << index;
        // Gives the default, whatever was written above. The index moves on here, after its other
        // uses in this round.
        EXPECT_EQ(definition.getParameterValue(*this, index++), expected.defaultValue);
    }
    const Link& link = *links.getLink(0);
    EXPECT_THAT((std::array<float, 4>{link.min, link.max, link.amount, link.shaperAmount}),
                ElementsAre(0.25f, 0.75f, 0.5f, 0.125f));
}

TEST_F(ParametersMapping, GivesTextsStepsAndDefaults) {
    define(R"([{"m": {"t": "A", "p": 1, "l": 0.2, "h": 0.8}, "u": " dB"},
               {"m": {"t": "A"}, "cd": ["Off", "Half", "Full"], "st": 3, "d": 0.25},
               {"m": [{"t": "A", "p": 2, "x2": 0.5}, {"t": "B", "p": 3, "x1": 0.5}]},
               {"m": {"t": "A"}, "du": "B", "dp": 2, "fl": 1, "st": 9}, {"m": {"t": "gone"}}])");

    write(0, 1.0f);
    // Three texts split the range by rounding value * 2: 0.74 gives 1.48 and "Half", 0.75 gives
    // 1.5 and "Full", and 9 is limited to the last. With two entries the one whose input range
    // holds the value speaks: 0.6 lies a fifth into 0.5 to 1, hence "B.3=20".
    const struct {
        int index;
        float value;
        const char* text;
    } texts[] = {{0, -1, "A.1=80 dB"}, {0, 0, "A.1=20 dB"},  {1, 0.74f, "Half"},  {1, 0.75f, "Full"},
                 {1, 9, "Full"},       {2, 0.25f, "A.2=50"}, {2, 0.6f, "B.3=20"}, {3, -1, "B.2=25"},
                 {4, 0, ""},           {5, 0, ""},           {-1, 0, ""}};
    for (const auto& expected : texts)
        EXPECT_EQ(text(expected.index, expected.value), expected.text);

    // "st" and "d" win over the module's own answers, but a switch has 2 steps even with "st" at
    // 9. An unresolved module and an index past the end both give -1 and 0.
    const std::pair<int, float> stepsAndDefaults[] = {{11, 0.125f}, {3, 0.25f}, {12, 0.25f}, {2, 0}, {-1, 0}, {-1, 0}};
    for (int index = 0; const auto& [steps, defaultValue] : stepsAndDefaults) {
        EXPECT_EQ(definition.getNumSteps(*this, index), steps) << index;
        EXPECT_EQ(definition.getParameterValue(*this, index++), defaultValue);
    }
}

TEST_F(ParametersMapping, CarriesOutRelationsAndPromotesTriggers) {
    define(R"({"p": [{"id": "a", "fl": 1, "tr": true}, {"id": "b"}, {"id": "c"}],
               "pr": [{"src": "a", "dst": "b", "full": false, "delay": 2},
                      {"src": "a", "dst": "c", "mode": 259, "endEdit": true}]})");
    shell.hostParameters[1] = 0.5f;

    // Just below the trigger threshold: the relation to "b" still runs, but no reset is noted. A
    // delay of 2 lets two ticks pass, and the third sends the host's own value of 0.5.
    write(0, 0.49f);
    EXPECT_THAT(tick(), IsEmpty());
    EXPECT_THAT(tick(), IsEmpty());
    EXPECT_THAT(tick(), ElementsAre("automate 1 0.5"));
    EXPECT_TRUE(shell.displayUpdateRequested);
    EXPECT_THAT(take(definition.getActivity().triggerResets), IsEmpty());

    write(0, 0.5f);
    // Drops the delayed action for "b" that this write has queued. The relation to "c" waits for
    // endEdit and so still fires.
    definition.clearPendingActions();
    definition.endEdit(*this, 0);
    EXPECT_THAT(tick(), ElementsAre("changed 2", "begin 2", "end 2"));
    EXPECT_THAT(take(definition.getActivity().triggerResets), ElementsAre(0));
    // Three ticks, because a delayed action that had survived would show up only in the third.
    for (int i = 0; i < 3; ++i)
        EXPECT_THAT(tick(), IsEmpty());
}

} // namespace
