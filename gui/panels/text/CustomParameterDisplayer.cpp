/*
 * Turns each new value into text before the base stores it: the text comes from the plug-in, which
 * is asked by parameter tag, or from the number itself in raw mode. Once the base has the value,
 * the change is reported.
 */
#include "gui/panels/text/CustomParameterDisplayer.h"

#include "dsp/maths/Clamp.h"
#include "engine/host/shell/VstPlugin.h"
#include "gui/panels/base/ItemScripts.h"
#include "gui/panels/root/CustomPluginUI.h"

#include <array>

namespace Fendrel {
namespace {

constexpr std::size_t kDisplayTextSize = 64;

std::string getRawText(float value) {
    // Cuts toward zero, so 0.756 becomes 75.6 and then "75".
    return std::to_string(Dsp::truncateToInt(value * 100.0f));
}

std::string getDisplayText(VstPlugin& plugin, int index) {
    std::array<char, kDisplayTextSize> text{};
    copyVstText(text.data(), plugin.getParameterDisplayText(index), text.size());
    return text.data();
}

} // namespace

void CustomParameterDisplayer::init(const mvnjson::value& description, CustomPluginUI& ui) {
    // After the base, which sets the value and with it the text: the skin's choice shows from the next value on.
    CustomEditableVectorBox::init(description, ui);
    showRawValue = getSkin().get("showRawValue", false);
}

void CustomParameterDisplayer::setValue(float newValue) {
    // Holds the item until the method returns, whatever the calls below set off.
    const auto self = keepAlive();
    // Without an owner there is no plug-in to ask, so the old text stays, yet the value is still
    // stored and the change still fires.
    if (showRawValue)
        setText(getRawText(newValue));
    else if (const CustomPluginUI* const ui = getOwnerUi())
        setText(getDisplayText(ui->getPlugin(), getParameterTag()));
    CustomEditableVectorBox::setValue(newValue);
    fireChanged(newValue);
}

void bindParameterDisplayerScriptClass(mvnbind::Context& context) {
    bindControlClass<CustomParameterDisplayer, CustomEditableVectorBox>(context, "ParameterDisplayer")
        .field("showRawValue", &CustomParameterDisplayer::showRawValue);
}

} // namespace Fendrel
