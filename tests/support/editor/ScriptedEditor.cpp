/*
 * Writes a small skin whose "main" runs the test's script, then opens it in the product's editor.
 * `open` starts the product, hands the script and a log function to the engine, and only then
 * opens the editor, because "main" needs both. Script output collects in `logged`, and the host's
 * edit notices in `edits`.
 */
#include "tests/support/editor/ScriptedEditor.h"

#include "gui/panels/root/CustomPluginUI.h"

#include <fmt/format.h>

namespace Testing {
namespace {

// The indirect call of eval runs the test's script in the global scope, so its variables and
// functions outlive "main" and later evaluations can use them. `add` leaves alone the position or
// size that it is not given.
constexpr const char* kHelpers = R"(
    function beginEdit() {}
    function endEdit() {}
    function whenClosed() {}

    function describe(value) {
        if (typeof value === 'number') return Math.round(value * 1000) / 1000;
        return value && value.className !== undefined ? value.className : String(value);
    }
    function log() { logLine([].map.call(arguments, describe).join(' ')); }
    function listen(item, name, events) {
        events.split(' ').forEach(function (event) {
            item[event] = function () { log.apply(null, [name, event].concat([].slice.call(arguments))); };
        });
        return item;
    }
    function add(item, x, y, width, height, parent) {
        (parent || window).addView(item);
        if (x !== undefined) { item.x = x; item.y = y; }
        if (width !== undefined) { item.width = width; item.height = height; }
        return item;
    }
    function main() {
        add(new Panel('backdrop'), 0, 0, 400, 300).mouseEnabled = false;
        (0, eval)(testScript);
    }
)";

} // namespace

ScriptedEditor::ScriptedEditor() {
    content.describe(R"({"hasJavascriptSupport": true, "editorWidth": 400, "editorHeight": 300})");
    content.write("scripts/helpers.js", kHelpers);
    std::string records = TestContent::levelParameter();
    // Empty records fill up the list after the level parameter, 1 + 7 = 8 in all.
    for (int index = 1; index < kNumParameters; ++index)
        records += ",{}";
    content.write("parameters.json", '[' + records + ']');

    // Only listens: the empty return value gives no answer of its own to any request.
    settings.intercept = [this](const Host::Request& request) -> std::optional<std::intptr_t> {
        if (request.opcode == audioMasterBeginEdit)
            edits.push_back(fmt::format("begin {}", request.index));
        else if (request.opcode == audioMasterAutomate)
            edits.push_back(fmt::format("{}={:.3g}", request.index, request.opt));
        else if (request.opcode == audioMasterEndEdit)
            edits.push_back(fmt::format("end {}", request.index));
        return std::nullopt;
    };
}

ScriptedEditor::~ScriptedEditor() {
    // The host belongs to a base class and would otherwise outlive `ui`, `logged` and `edits`,
    // which the editor and the callbacks use.
    host.reset();
}

void ScriptedEditor::open(std::string_view script, std::string_view properties) {
    content.write("ui/skin.properties", properties);
    start();
    // Without a script context the editor still opens, but there is nowhere to put the script.
    if (mvnbind::Context* const scripts = engine().getContext()) {
        scripts->setGlobal("testScript", script);
        scripts->function("logLine", [this](const std::string& line) { logged.push_back(line); });
    }
    openEditor();
}

void ScriptedEditor::openEditor() {
    EXPECT_TRUE(host->openEditor(ui.getNativeParent()));
    EXPECT_EQ(boxes.lines(), Lines{});
}

void ScriptedEditor::tick() {
    constexpr int kSlowestTickMs = 100;
    // The clock is moved instead of waited for, and before `idle`, so that the idle call finds the
    // time already passed.
    time.jump(kSlowestTickMs);
    host->idle();
}

void ScriptedEditor::automate(int index, float value) {
    host->setParameter(index, value);
    tick();
}

Fendrel::CustomPluginUI& ScriptedEditor::window() {
    Fendrel::CustomPluginUI* found = nullptr;
    // The script passes its own "window" to a native function, which leaves the pointer in
    // `found`. This needs a script context, so `open` comes first.
    engine().getContext()->function("expose", [&found](Fendrel::CustomPluginUI* root) { found = root; });
    evaluate("expose(window)");
    return *found;
}

} // namespace Testing
