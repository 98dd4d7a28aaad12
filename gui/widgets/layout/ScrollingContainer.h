// A scroll view that takes its size, its workspace and its bars from a skin class. GUI thread only.
#pragma once

#include "gui/widgets/layout/IScrollingContainer.h"
#include "gui/widgets/layout/ScrollbarDrawer.h"

namespace Fendrel {

class ScrollingContainer : public IScrollingContainer {
public:
    static constexpr int kDefaultScrollbarWidth = 10;

    explicit ScrollingContainer(const SkinClass& skin);

protected:
    ScrollbarDrawer scrollbarDrawer;

private:
    void loadWorkspaceProperties(const SkinClass& skin);
};

} // namespace Fendrel
