// The engine object's host parameters, and what the editor and the scripts hear of them.
#include "engine/base/text/Numbers.h"
#include "engine/host/engine-object/EngineVst.h"
#include "engine/host/engine-object/HostParameters.h"
#include "engine/modules/instrument/MvnInstrument.h"

#include <cmath>

namespace Mvn {

// A host may call this on any thread, so the atomic pointer is read once and the copy is used. The
// value is stored before it is applied: until the instrument has its state it is only kept, and
// getHostParameter() can already answer with it.
void EngineVst::setParameter(std::int32_t index, float value) {
    HostParameters* const values = hostParameters;
    if (values == nullptr || !values->contains(index) || !std::isfinite(value) || isClosing())
        return;
    values->store(index, value);
    if (const MvnInstrument* const instrument = getInstrument(); instrument != nullptr && instrument->isStateLoaded())
        applyParameter(index, value);
}

void EngineVst::applyParameter(int index, float value) {
    if (MvnInstrument* const instrument = getInstrument()) {
        // `ownedParameters` needs no test here or in the methods below that have found an
        // instrument, because loadProject() makes it before the instrument exists.
        ownedParameters->apply(*instrument, index, value);
        notifyParameterChanged(index, value);
    }
}

void EngineVst::applyDeferredWrites() {
    if (MvnInstrument* const instrument = getInstrument())
        ownedParameters->applyDeferredWrites(*instrument);
}

float EngineVst::getHostParameter(int index) const {
    // Answers 0 until the project has been loaded.
    const HostParameters* const values = hostParameters;
    return values != nullptr ? values->get(index) : 0.0f;
}

bool EngineVst::canParameterBeAutomated(std::int32_t index) {
    const ParametersDefinition* const loaded = definition;
    return loaded != nullptr ? loaded->canBeAutomated(index) : VstPlugin::canParameterBeAutomated(index);
}

void EngineVst::parameterChanged(int index) {
    MvnInstrument* const instrument = getInstrument();
    if (instrument == nullptr || !ownedParameters->contains(index))
        return;
    // The way back, for a change that began in the instrument: the stored value is brought up to
    // date first, or the notification would carry the old one.
    ownedParameters->refresh(*instrument, index);
    notifyParameterChanged(index, ownedParameters->get(index));
}

void EngineVst::notifyParameterChanged(int index, float value) {
    // Costs almost nothing unless a script has asked for notifications.
    if (!wantParametersNotifications || !getPluginEvents().evaluateScriptRequest.isEnabled())
        return;
    // A script may delete modules, so it waits for the end of a block even in a host that has only one thread.
    if (!Fendrel::isUiThread() || isInsideBlock()) {
        ownedParameters->postNotification(index, value);
        return;
    }
    // What is still queued is older than this change, so it is told first and scripts hear the
    // changes in order.
    deliverNotifications();
    tellScripts(index, value);
}

void EngineVst::deliverNotifications() {
    // The timer calls this even before the plug-in is opened, when there are no parameters yet.
    if (ownedParameters)
        ownedParameters->takeNotifications([this](int index, float value) { tellScripts(index, value); });
}

void EngineVst::tellScripts(int index, float value) {
    // For index 3 the code begins with "plugin.whenParameterChanged(3,". It has to be a variable,
    // since the subscriber writes its result into it; that result is dropped.
    std::string code = "plugin.whenParameterChanged(" + std::to_string(index) + ',' + Fendrel::formatFixed(value) + ')';
    getPluginEvents().evaluateScriptRequest.fire(code);
}

bool EngineVst::beginEdit(std::int32_t index) {
    if (!ownedParameters || !ownedParameters->contains(index))
        return true;
    // Scripts come first, then the definition, then the shell. For index 3 the script call is
    // "beginEdit(3)"; endEdit() has no such call.
    evaluate("beginEdit(" + std::to_string(index) + ')');
    if (const MvnInstrument* const instrument = getInstrument())
        definition.load()->beginEdit(*instrument, index);
    return VstPlugin::beginEdit(index);
}

bool EngineVst::endEdit(std::int32_t index) {
    if (!ownedParameters || !ownedParameters->contains(index))
        return true;
    if (const MvnInstrument* const instrument = getInstrument())
        definition.load()->endEdit(*instrument, index);
    return VstPlugin::endEdit(index);
}

std::string EngineVst::getParameterDisplayText(int index) {
    return displayText(index, ParametersDefinition::kCurrentValue);
}

std::string EngineVst::displayText(int index, float value) {
    MvnInstrument* const instrument = getInstrument();
    // Without an instrument there is nothing to format a value with, and the text is empty.
    if (instrument == nullptr)
        return {};
    return ownedParameters->getDisplay(*instrument, index, value);
}

bool EngineVst::idle() {
    PluginEvents& hub = getPluginEvents();
    if (ParametersDefinition* const loaded = definition) {
        ParameterActivity& activity = loaded->getActivity();
        // Changes are taken out only while an editor can show them; until then they stay
        // collected. The trigger resets below do not depend on an editor.
        if (getEditor() != nullptr)
            activity.changed.drain([&](int index) { hub.parameterChanged.fire(index, getParameter(index)); });
        // Puts a trigger back to 0 through the automated call, so that the host learns of the
        // reset as well.
        activity.triggerResets.drain([this](int index) { setParameterAutomated(index, 0.0f); });
    }
    // The shell fires it a second time, and skins have timed their animations by that.
    hub.uiIdle.fire();
    return VstPlugin::idle();
}

} // namespace Mvn
