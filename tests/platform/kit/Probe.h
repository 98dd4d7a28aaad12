// A coloured control that writes down what happens to it.
#pragma once

#include "platform/kit/graphics/DrawContext.h"
#include "platform/kit/views/Control.h"
#include "tests/support/kit/FrameDriver.h"

namespace Testing {

class Probe : public Kit::Control {
public:
    explicit Probe(const Kit::Rect& rect, Kit::Color fill = kRed) : Control(rect), color(fill) {}

    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    void draw(Kit::DrawContext& context) override {
        ++draws;
        context.fillRect(getBounds().inset(-50, -50), color);
    }
    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override {
        note(event.has(Kit::kDoubleClick) ? "double" : "down", event.position);
        if (whenPressed)
            whenPressed();
        return answer;
    }
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override {
        if (event.has(Kit::kAnyButton))
            note("drag", event.position);
        return answer;
    }
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override {
        note("up", event.position);
        return answer;
    }
    void onMouseEntered() override { hovered = true; }
    void onMouseExited() override { hovered = false; }
    void onIdle() override { log.push_back("idle"); }
    bool onDrop(const Kit::DataPackage& package, Kit::Point position) override {
        note("drop " + package.items.at(0), position);
        return true;
    }

    Kit::Color color;
    Kit::MouseResult answer = Kit::MouseResult::Handled;
    std::function<void()> whenPressed;
    std::vector<std::string> log;
    bool hovered = false;
    int draws = 0;

private:
    void note(const std::string& what, Kit::Point at) {
        log.push_back(what + " " + std::to_string(Kit::toPixel(at.x)) + "," + std::to_string(Kit::toPixel(at.y)));
    }
};

} // namespace Testing
