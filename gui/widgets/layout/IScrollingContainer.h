// The base of the editor's scroll views. GUI thread only.
#pragma once

#include "platform/kit/controls/ScrollView.h"

namespace Fendrel {

class IScrollingContainer : public Kit::ScrollView {
public:
    /// A content size without area stands for the size of the view.
    IScrollingContainer(const Kit::Rect& initialBounds, Kit::Point initialContentSize, double initialScrollbarWidth);

    /// Also makes a notch of the wheel a smaller step, the larger the content is.
    void setContentSize(Kit::Point size) override;
};

} // namespace Fendrel
