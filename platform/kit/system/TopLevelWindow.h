// A plain window of its own, for a program that hosts a frame or a plug-in's editor. Used by one thread.
#pragma once

#include "platform/kit/graphics/Geometry.h"

#include <memory>
#include <string>

namespace Kit {

class TopLevelWindow {
public:
    /// Null without a display. `size` is that of the inside.
    static std::unique_ptr<TopLevelWindow> create(const std::string& title, Point size);
    virtual ~TopLevelWindow() = default;

    /// What Frame::openInside, and a plug-in's editor, take as their parent.
    virtual void* getNativeHandle() const = 0;
    virtual void setSize(Point size) = 0;
    /// Waits for events, no longer than `timeoutMs`, and dispatches them. False once the user has asked to close the
    /// window; it stays until it is destroyed, so that its content can be closed first.
    virtual bool processEvents(int timeoutMs) = 0;
};

} // namespace Kit
