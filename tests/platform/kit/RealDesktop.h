// A real display, and a user who works its mouse and keyboard. x11/ starts a server of its own for each test.
#pragma once

#include "platform/kit/graphics/Color.h"
#include "platform/kit/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <string>

namespace Testing {

/// Positions are inside `window`, a native handle.
class RealDesktop {
public:
    RealDesktop();
    ~RealDesktop();

    void moveMouse(void* window, Kit::Point position);
    void setLeftButton(bool down);
    /// Small letters and line feeds.
    void type(const std::string& text);
    /// Drops on the window's first child. `runEvents` lets the receiver answer.
    void dropFile(void* window, Kit::Point position, const std::string& path, const std::function<void()>& runEvents);
    Kit::Color getPixel(void* window, Kit::Point position);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace Testing
