// Tells a script when the mouse enters and leaves one item. GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItem.h"

namespace Fendrel {

/// It may outlive its UI and its item, and hears nothing from then on. Either may be null.
class CustomMouseObserver final : public mvnbind::Scriptable {
public:
    CustomMouseObserver(CustomPluginUI* owner, CustomPanelItem* item);
    ~CustomMouseObserver();

    bool isWatching(const Kit::View& view) const { return &view == watchedView && itemLife.isAlive(); }
    /// The handler may delete the observer.
    void callScriptEvent(std::string_view event);

private:
    CustomPluginUI* ui = nullptr;
    Lifetime::Watch uiLife;
    const Kit::View* watchedView = nullptr;
    Lifetime::Watch itemLife;
};

void bindMouseObserverScriptClass(mvnbind::Context& context);

} // namespace Fendrel
