#include "gui/panels/PanelScriptApi.h"

#include "gui/panels/base/ItemScripts.h"
#include "gui/panels/items/CustomContainer.h"
#include "gui/panels/items/CustomKnob.h"
#include "gui/panels/root/CustomPluginUI.h"

namespace Fendrel {

void bindPanelScriptApi(mvnbind::Context& context) {
    bindPanelItemScriptMembers(context);
    bindPanelScriptClass(context);
    bindKnobScriptClass(context);
    bindPluginUiScriptMembers(context);
}

} // namespace Fendrel
