// A scripted editor of 200 knobs, drawn into memory.
#include "tests/support/editor/ScriptedEditor.h"

#include <benchmark/benchmark.h>

namespace {

constexpr const char* kScript =
    "for (var i = 0; i < 200; ++i) add(new Knob('k', i ? -1 : 1), i % 20 * 50, Math.floor(i / 20) * 60);";
constexpr const char* kSkin = "k.size = 48x48\nk.arcColor = #FF8000\nk.arcLineWidth = 3\nk.arcInsetX = 3\n"
                              "k.arcInsetY = 3\nk.discBackgroundColor = #404040\nk.markWidth = 2\nk.markLength = 18";

struct Editor : Testing::ScriptedEditor {
    Editor() {
        content.describe(R"({"editorWidth": 1000, "editorHeight": 600})");
        open(kScript, kSkin);
        ui.paint();
    }
};

void closeOpenAndPaint(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        editor.closeEditor();
        editor.openEditor();
        editor.ui.paint();
    }
}
BENCHMARK(closeOpenAndPaint)->Unit(benchmark::kMillisecond);

void dragOneKnobAndPaint(benchmark::State& state) {
    Editor editor;
    editor.ui.press({20, 40});
    int step = 0;
    for (auto _ : state) {
        editor.ui.moveTo({20.0 + ++step % 100, 40});
        editor.ui.paint();
        editor.takeEdits();
    }
}
BENCHMARK(dragOneKnobAndPaint)->Unit(benchmark::kMillisecond);

} // namespace
