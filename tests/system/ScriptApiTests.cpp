// docs/script-api.md lists the members of every script class. Here a running editor tells which members each class
// really has, so that the page cannot fall behind the binding code, and the page's examples run in the example's
// editor.
#include "tests/support/editor/ScriptedEditor.h"
#include "tests/support/kit/FrameDriver.h"
#include "tests/support/product/Example.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using Members = std::set<std::string>;

/// A class of the page, and how a script comes by an object whose prototype chain holds its members. Gradients, bitmaps
/// and fonts are left out: only a canvas that is being painted makes them.
struct ScriptClass {
    const char* name = nullptr;
    const char* object = nullptr;
    /// The links of the chain, from the object's own prototype (0), whose names the class has.
    int firstLevel = 0;
    int numLevels = 1;
};

constexpr ScriptClass kClasses[] = {
    {"plugin", "plugin", 0, 2},
    {"Instrument", "plugin.instrument"},
    {"Module", "instrument.addEffect('@Gain', 'docsGain', '')", 2},
    {"Effect", "instrument.getEffect('docsGain')", 1},
    {"Modulator", "instrument.getModule(instrument.addModulator('lLFO', 'docsLfo', '').uid)", 1},
    {"MIDI player", "instrument.addMidiPlayer('@MidiPadPlayer', 'docsPad', '')", 1},
    {"Layer", "instrument.addLayer('', 'docsLayer')"},
    {"FX Group", "instrument.addEffect('@ParallelChain', 'docsGroup', '')"},
    {"Macro", "instrument.addModulator('lMAC', 'docsMacro', '')"},
    {"Freedraw", "instrument.addModulator('lFreeDrawStepper', 'docsCurve', '')"},
    {"Midi Pad", "instrument.getMidiPlayer('docsPad')"},
    {"Midi Step Animator", "instrument.addMidiPlayer('@MidiStepAnimator', 'docsSteps', '')"},
    {"Project", "plugin.project"},
    {"Expansion", "plugin.getExpansion(0)"},
    {"FileSystem", "plugin.project.userFilesystem"},
    {"Timer", "timer"},
    {"PanelItem", "new TextBox('docs', -1)", 1},
    {"window", "window"},
    {"Panel", "new Panel('docs')"},
    {"ScrollingPanel", "new ScrollingPanel('docs')"},
    {"TabbedPanel", "new TabbedPanel('docs')"},
    {"TextBox", "new TextBox('docs', -1)"},
    {"DropDown", "new DropDown('docs', -1)"},
    {"ParameterDisplayer", "new ParameterDisplayer('docs', -1)"},
    {"Knob", "new Knob('docs', -1)"},
    {"Fader", "new Fader('docs', -1)"},
    {"Button", "new Button('docs', -1)"},
    {"KickButton", "new KickButton('docs', -1)"},
    {"Canvas", "canvas"},
    {"MouseObserver", "new MouseObserver(window, canvas)"},
    {"VuMeter", "new VuMeter('docs')"},
    {"VuLed", "new VuLed('docs')"},
    {"Keyboard", "new Keyboard('docs')"},
    {"Pad", "new Pad('docs')"},
    {"Modwheel", "new Modwheel('docs')"},
    {"Pitchwheel", "new Pitchwheel('docs')"},
    {"Waveform", "new Waveform('docs')"},
    {"XYPad", "new XYPad('docs', -1, -1)"},
    {"MidiInputLed", "new MidiInputLed('docs')"},
    {"MidiLearnButton", "new MidiLearnButton('docs')"},
};

/// The names in backticks in the first cell of a table row, each up to its arguments.
void addNames(std::string_view cell, Members& members) {
    for (std::size_t open = cell.find('`'); open != std::string_view::npos; open = cell.find('`', open + 1)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string_view::npos)
            return;
        const std::string_view name = cell.substr(open + 1, close - open - 1);
        members.insert(std::string(name.substr(0, name.find('('))));
        open = close;
    }
}

/// By the heading "### `Name`": the members that the first column of its tables of members names. Other tables, such
/// as those of handlers, do not count.
std::map<std::string, Members> readPage() {
    std::ifstream file(TARVO_SCRIPT_API_PAGE);
    std::map<std::string, Members> page;
    Members* current = nullptr;
    bool inMembers = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("#")) {
            const std::size_t open = line.find('`');
            const std::size_t close = line.find('`', open + 1);
            current = line.starts_with("### ") && close != std::string::npos
                          ? &page[line.substr(open + 1, close - open - 1)]
                          : nullptr;
        } else if (!line.starts_with("|")) {
            inMembers = false;
        } else if (line.starts_with("| member |")) {
            inMembers = true;
        } else if (current != nullptr && inMembers) {
            addNames(std::string_view(line).substr(1, line.find('|', 1) - 1), *current);
        }
    }
    return page;
}

/// The text of each block of JavaScript on the page.
std::vector<std::string> readExamples() {
    std::ifstream file(TARVO_SCRIPT_API_PAGE);
    std::vector<std::string> blocks;
    bool inBlock = false;
    for (std::string line; std::getline(file, line);) {
        if (inBlock && line.starts_with("```"))
            inBlock = false;
        else if (inBlock)
            blocks.back() += line + '\n';
        else if (line == "```js")
            inBlock = true, blocks.emplace_back();
    }
    return blocks;
}

std::string script() {
    std::ostringstream code;
    code << "var instrument = plugin.instrument;\n"
            "var timer = plugin.createTimer('', 100000);\n"
            "var canvas = new Canvas('docs', -1);\n"
            "function report(name, object, first, count) {\n"
            "    var names = [];\n"
            "    var link = Object.getPrototypeOf(object);\n"
            "    for (var level = 0; level < first + count; ++level) {\n"
            "        if (level >= first) names = names.concat(Object.getOwnPropertyNames(link));\n"
            "        link = Object.getPrototypeOf(link);\n"
            "    }\n"
            "    log(name + ':' + names.sort().join(' '));\n"
            "}\n";
    for (const ScriptClass& each : kClasses)
        code << "report('" << each.name << "', " << each.object << ", " << each.firstLevel << ", " << each.numLevels
             << ");\n";
    code << "timer.abort();\n";
    return code.str();
}

Members split(const std::string& names) {
    std::istringstream words(names);
    Members members;
    for (std::string word; words >> word;)
        members.insert(word);
    return members;
}

std::string listed(const Members& members) {
    std::string text;
    for (const std::string& member : members)
        text += ' ' + member;
    return text;
}

TEST(ScriptApiPage, ListsEveryMemberOfEveryClassAndNoOther) {
    const std::map<std::string, Members> page = readPage();
    ASSERT_FALSE(page.empty()) << "cannot read " << TARVO_SCRIPT_API_PAGE;

    Testing::ScriptedEditor editor;
    editor.open(script());
    const auto lines = editor.takeLog();
    ASSERT_EQ(lines.size(), std::size(kClasses)) << listed({lines.begin(), lines.end()});

    for (const std::string& line : lines) {
        const std::string name = line.substr(0, line.find(':'));
        const Members bound = split(line.substr(name.size() + 1));
        SCOPED_TRACE(name);
        const auto documented = page.find(name);
        ASSERT_NE(documented, page.end()) << "docs/script-api.md has no heading ### `" << name << "`";

        Members missing;
        Members extra;
        std::ranges::set_difference(bound, documented->second, std::inserter(missing, missing.end()));
        std::ranges::set_difference(documented->second, bound, std::inserter(extra, extra.end()));
        EXPECT_TRUE(missing.empty()) << "bound but not in docs/script-api.md:" << listed(missing);
        EXPECT_TRUE(extra.empty()) << "in docs/script-api.md but not bound:" << listed(extra);
    }
}

TEST(ScriptApiPage, ItsExamplesRunInTheExamplesEditor) {
    const std::vector<std::string> examples = readExamples();
    ASSERT_FALSE(examples.empty()) << "cannot read " << TARVO_SCRIPT_API_PAGE;

    Testing::ExampleProduct product;
    product.restart();
    Testing::FrameDriver ui;
    ASSERT_TRUE(product.host->openEditor(ui.getNativeParent()));
    // What the examples take as made before them.
    product.evaluate("var section = new Panel('section'); window.addView(section);"
                     "var response = new Waveform('response'); section.addView(response);"
                     "var canvas = new Canvas('section', -1); window.addView(canvas);"
                     "canvas.width = 120; canvas.height = 80;");

    for (const std::string& example : examples) {
        EXPECT_EQ(product.evaluate("(function () { try {\n" + example +
                                   "return 'ran'; } catch (error) { return String(error); } })()"),
                  "ran")
            << example;
    }

    // A handler that an example sets is called only as the editor paints, where its errors pass in silence.
    product.evaluate("var drawn = 'not drawn', handler = canvas.draw;"
                     "canvas.draw = function () {"
                     "    try { handler.call(this); drawn = 'drawn'; } catch (error) { drawn = String(error); }"
                     "};"
                     "canvas.refresh();");
    ui.paint();
    EXPECT_EQ(product.evaluate("drawn"), "drawn");
    EXPECT_EQ(product.boxes.lines(), std::vector<std::string>{});
}

} // namespace
