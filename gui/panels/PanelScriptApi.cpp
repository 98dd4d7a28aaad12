/*
 * Registers the classes and members that panel scripts use in the given script context, by calling
 * one binding function after another. It keeps no state of its own, so each context needs its own
 * call.
 */
#include "gui/panels/PanelScriptApi.h"

#include "gui/panels/base/ItemScripts.h"
#include "gui/panels/canvas/CustomCanvas.h"
#include "gui/panels/items/CustomButton.h"
#include "gui/panels/items/CustomContainer.h"
#include "gui/panels/items/CustomFader.h"
#include "gui/panels/items/CustomKnob.h"
#include "gui/panels/items/CustomScrollingContainer.h"
#include "gui/panels/items/CustomTabContainer.h"
#include "gui/panels/root/CustomPluginUI.h"
#include "gui/panels/text/CustomDropDownMenu.h"
#include "gui/panels/text/CustomParameterDisplayer.h"

namespace Fendrel {

void bindPanelScriptApi(mvnbind::Context& context) {
    bindPanelItemScriptMembers(context);
    bindTextBoxScriptClass(context);
    bindPanelScriptClass(context);
    bindDropDownScriptClass(context);
    bindTabbedPanelScriptClass(context);
    bindKnobScriptClass(context);
    // These three share a template that takes the C++ class and its name in scripts, where the
    // other classes have a binding function of their own.
    bindControlClass<CustomFader>(context, "Fader");
    bindControlClass<CustomButton>(context, "Button");
    bindControlClass<CustomKickButton>(context, "KickButton");
    bindScrollingPanelScriptClass(context);
    bindParameterDisplayerScriptClass(context);
    bindCanvasScriptClass(context);
    bindPluginUiScriptMembers(context);
}

} // namespace Fendrel
