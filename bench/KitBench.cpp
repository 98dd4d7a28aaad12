// What repainting costs in an editor of 1000 x 600 pixels with 200 knobs.
#include "platform/kit/graphics/DrawContext.h"
#include "platform/kit/views/Control.h"
#include "tests/support/kit/FrameDriver.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Kit;

// Draws a grid of knobs over a background bitmap and compares repainting after one knob changes
// with repainting the whole frame. Editor builds the scene and paints it once, so the timed loops
// start with nothing left over from opening.
class Knob final : public Control {
public:
    Knob(const Rect& rect, const Font* labelFont) : Control(rect), font(labelFont) {}

    void draw(DrawContext& context) override {
        // The inset leaves a disc of 42 x 42 pixels for the arc, and the second one below leaves
        // 34 x 34 for the filled ellipse.
        const Rect disc = getBounds().withSize({50, 50}).inset(4, 4);
        context.setAntialiased(true);
        context.drawEllipse(disc.inset(4, 4), DrawStyle::FilledAndStroked);
        context.setLineWidth(3);
        // The end angle follows the value: 0.7 gives 330 and 0.9 gives 390.
        context.drawArc(disc, 120, 120 + 300 * getValue());
        context.setFont(font);
        context.drawText("Cutoff", getBounds().movedBy({0, 24}), Alignment::Centre);
    }

private:
    const Font* font = nullptr;
};

struct Editor {
    Editor() {
        ui.frame().setBackgroundBitmap(background.get());
        // Each pass replaces the reference, so it ends up at the knob in the last row and column,
        // at (950, 540).
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 20; ++column)
                knob = ui.add<Knob>(Rect::at({column * 50.0, row * 60.0}, {50, 60}), font.get());
        ui.paint();
    }

    // The knobs and the frame get plain pointers to the font and the bitmap, so both are declared
    // before ui and destroyed after it.
    std::unique_ptr<Font> font = Font::create({}, 10);
    std::unique_ptr<Bitmap> background = Testing::makeFilmstrip({1000, 600}, {Testing::kBlue});
    Testing::FrameDriver ui{{1000, 600}};
    Ref<Knob> knob;
};

void moveOneKnob(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        // Switches between 0.9 and 0.7, so each iteration really changes the value.
        editor.knob->setValue(editor.knob->getValue() < 0.8f ? 0.9f : 0.7f);
        editor.ui.paint();
    }
}
BENCHMARK(moveOneKnob)->Unit(benchmark::kMicrosecond);

void repaintEverything(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        editor.ui.frame().invalidate();
        editor.ui.paint();
    }
}
BENCHMARK(repaintEverything)->Unit(benchmark::kMicrosecond);

} // namespace
