#include "gui/panels/base/ItemKeeper.h"

namespace Fendrel {

ItemKeeper::~ItemKeeper() {
    while (!items.empty())
        release(*items.begin()->first);
}

void ItemKeeper::keep(CustomPanelItem& item) {
    items.emplace(&item, item.keepAlive());
    item.keeper = this;
}

void ItemKeeper::release(CustomPanelItem& item) {
    item.keeper = nullptr;
    // Out of the map before the reference is dropped, since that can run a script.
    const auto entry = items.extract(&item);
}

} // namespace Fendrel
