// Scripted editors, drawn into memory.
#include "gui/widgets/displays/VuMetersUpdater.h"
#include "tests/support/editor/ScriptedEditor.h"

#include <benchmark/benchmark.h>

namespace {

// Times what a user waits for in a scripted editor: reopening it, dragging a knob, and watching
// meters move. Each benchmark opens an editor from a script and a skin, then repeats one action
// followed by a paint. Both drag benchmarks go through dragAndPaint, which also counts the painted
// area. The script sets 200 knobs in rows of 20, so knob 25 lies at x = 250, y = 60, and only the
// first knob gets 1 as its second argument.
constexpr const char* kScript =
    "for (var i = 0; i < 200; ++i) add(new Knob('k', i ? -1 : 1), i % 20 * 50, Math.floor(i / 20) * 60);";
/// Without hover, the knob under the mouse keeps its whole look.
constexpr const char* kSkin = "k.hasHover = false\n"
                              "k.size = 48x48\nk.arcColor = #FF8000\nk.arcLineWidth = 3\nk.arcInsetX = 3\n"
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

void dragAndPaint(Testing::ScriptedEditor& editor, benchmark::State& state) {
    // Paints what opening has left to do, so that the first iteration pays only for the drag.
    editor.ui.paint();
    // This point lies on the first knob, which covers 48 x 48 pixels from the origin.
    editor.ui.press({20, 40});
    int step = 0;
    double pixels = 0;
    for (auto _ : state) {
        // The x position runs from 22 to 70, returns to 21 at step 50 and starts over, so it
        // differs from the last one in each iteration.
        editor.ui.moveTo({21.0 + ++step % 50, 40});
        for (const Kit::Rect& rect : editor.ui.paint())
            pixels += rect.width() * rect.height();
        editor.takeEdits();
    }
    state.counters["pixels"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
    if (pixels == 0)
        state.SkipWithError("the knob was not painted");
}

void dragOneKnobAndPaint(benchmark::State& state) {
    Editor editor;
    dragAndPaint(editor, state);
}
BENCHMARK(dragOneKnobAndPaint)->Unit(benchmark::kMillisecond);

/// The knob lies on a panel whose background is stretched to the editor's size.
void dragOneKnobOverAStretchedBitmap(benchmark::State& state) {
    Testing::ScriptedEditor editor;
    editor.content.describe(R"({"editorWidth": 1000, "editorHeight": 600})");
    // The bitmap is written before the editor opens, because the skin names it. It is larger than
    // the panel, so it has to be scaled.
    editor.content.write("ui/back.png", Testing::makeFilmstrip({1500, 900}, {Testing::kBlue})->toPng());
    editor.open(std::string("add(new Panel('p'), 0, 0, 1000, 600);") + kScript,
                std::string(kSkin) + "\np.backgroundBitmap = back.png");
    dragAndPaint(editor, state);
}
BENCHMARK(dragOneKnobOverAStretchedBitmap)->Unit(benchmark::kMillisecond);

/// Thirty of these make a second.
void tickFourMetersAndPaint(benchmark::State& state) {
    Testing::ScriptedEditor editor;
    editor.content.write("ui/meter.png", Testing::makeFilmstrip({16, 240}, {Kit::kBlack, Testing::kGreen})->toPng());
    editor.open("for (var i = 0; i < 4; ++i) add(new VuMeter('m'), i * 50, 0).provider = 'plugin.input';",
                "m.backgroundBitmap = meter.png\nm.peakColor = #FF0000");
    int step = 0;
    for (auto _ : state) {
        // Runs through 0.1 to 0.9 and then 0.0, so the meters get a new level at each tick.
        const float level = static_cast<float>(++step % 10) / 10;
        const float* const channels[] = {&level, &level};
        editor.engine().getInputVuMeterProvider().update(channels, 0, 1);
        // Moves the test's clock on by one update period instead of waiting for it.
        editor.time.jump(Fendrel::VuMetersUpdater::kDefaultPeriodMs);
        editor.ui.paint();
    }
}
BENCHMARK(tickFourMetersAndPaint)->Unit(benchmark::kMillisecond);

} // namespace
