// What the shell tells the host about its parameters and itself.
#include "dsp/maths/Clamp.h"
#include "engine/base/description/PluginDescription.h"
#include "engine/base/midi/MidiKeyboardState.h"
#include "engine/base/plugin/InternalPlugin.h"
#include "engine/host/shell/VstPlugin.h"
#include "engine/project/parameters/ParametersDescription.h"
#include "platform/os/GuiCall.h"
#include "platform/os/Paths.h"
#include "platform/vst2/VendorCodes.h"

#include <cmath>
#include <fmt/format.h>

namespace Fendrel {
namespace {

// An even index opens a stereo pair, so pins 0 and 2 carry the stereo flag while 1 and 3 are only
// marked active.
void describePin(VstPinProperties& pin, int index, const std::string& name) {
    const bool beginsPair = index % 2 == 0;
    // Assigning the whole struct clears the fields that are not named, the label among them, so
    // the label has to be copied afterwards.
    pin = {.flags = beginsPair ? kVstPinIsActive | kVstPinIsStereo : kVstPinIsActive};
    copyVstText(pin.label, name, sizeof pin.label);
}

} // namespace

void VstPlugin::setParameterFromHost(std::int32_t index, float value) {
    const GuiThreadClaim claim(GuiThreadClaim::Mode::kKeep);
    // Declared outside the `if` so that a call opened on the UI thread lasts until the value has
    // been set.
    std::optional<GuiCall> call;
    if (isUiThread())
        call.emplace();
    // A parameter that cannot be automated is dropped here without notice. `setParameter` makes no
    // such check, so `setParameterAutomated` can still reach it.
    if (canParameterBeAutomated(index))
        setParameter(index, value);
}

void VstPlugin::setParameter(std::int32_t index, float value) {
    if (!closing && getInternalPlugin() != nullptr)
        applyParameter(index, value);
}

void VstPlugin::applyParameter(int index, float value) {
    // Read once, so that the test and the call use the same pointer even if `setInternalPlugin`
    // swaps it in between.
    InternalPlugin* const plugin = internalPlugin;
    if (plugin != nullptr && index >= 0 && index < plugin->getNumParameters())
        plugin->setParameter(index, value);
}

float VstPlugin::getHostParameter(int index) const {
    const InternalPlugin* const plugin = internalPlugin;
    return plugin != nullptr ? plugin->getParameter(index) : 0.0f;
}

void VstPlugin::setParameterAutomated(std::int32_t index, float value) {
    // NaN and infinity stop here, before the engine or the host gets them.
    if (!std::isfinite(value))
        return;
    // The base class also reports the change to the host. The other branch sets the value without
    // the host hearing of it.
    if (canParameterBeAutomated(index))
        AudioEffectX::setParameterAutomated(index, value);
    else
        setParameter(index, value);
}

void VstPlugin::automateHostParameter(int index, float value, bool onlyIfAutomatable) {
    if (!onlyIfAutomatable || canParameterBeAutomated(index))
        callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void VstPlugin::getParameterName(std::int32_t index, char* text) {
    copyVstText(text, parameters.getParameterName(index), kVstParameterTextSize);
}

void VstPlugin::getParameterDisplay(std::int32_t index, char* text) {
    copyVstText(text, getParameterDisplayText(index), kVstParameterTextSize);
}

std::string VstPlugin::getParameterDisplayText(int index) {
    // A percentage padded to three digits: 0.5 becomes 50 and reads "050", 1.0 reads "100".
    return fmt::format("{:03d}", Dsp::truncateToInt(getParameter(index) * 100.0f));
}

bool VstPlugin::canParameterBeAutomated(std::int32_t index) {
    return parameters.canBeAutomated(index);
}

bool VstPlugin::beginEdit(std::int32_t index) {
    if (!isParameter(index))
        return false;
    if (InternalPlugin* const plugin = internalPlugin)
        plugin->beginEdit(index);
    // The plugin hears of the edit for every valid index, the host only if the parameter can be
    // automated. Otherwise `||` stops early and the answer is true, so that skipping the host does
    // not look like a failure.
    return !canParameterBeAutomated(index) || AudioEffectX::beginEdit(index);
}

bool VstPlugin::endEdit(std::int32_t index) {
    if (!isParameter(index))
        return false;
    if (InternalPlugin* const plugin = internalPlugin)
        plugin->endEdit(index);
    return !canParameterBeAutomated(index) || AudioEffectX::endEdit(index);
}

float VstPlugin::getModWheelValue() {
    const MidiKeyboardState* const keyboard = getKeyboardState();
    return keyboard != nullptr ? keyboard->getModWheel() : 0.0f;
}

float VstPlugin::getPitchBendValue() {
    const MidiKeyboardState* const keyboard = getKeyboardState();
    // Without a keyboard state 0.5 stands for a wheel at rest, where the modulation wheel has 0.
    return keyboard != nullptr ? keyboard->getPitchBend() : 0.5f;
}

bool VstPlugin::getInputProperties(std::int32_t index, VstPinProperties* pin) {
    if (index >= description.getNumInputs())
        return false;
    describePin(*pin, index, description.getInputName(index));
    return true;
}

bool VstPlugin::getOutputProperties(std::int32_t index, VstPinProperties* pin) {
    if (index >= description.getNumOutputs())
        return false;
    describePin(*pin, index, description.getOutputName(index));
    return true;
}

VstPlugCategory VstPlugin::getPlugCategory() {
    // The number is cast as it stands, so the description has to hold a value of the SDK's
    // enumeration.
    return static_cast<VstPlugCategory>(description.getPluginCategory());
}

bool VstPlugin::getEffectName(char* name) {
    copyVstText(name, description.getName(), kVstEffectNameSize);
    return true;
}

bool VstPlugin::getVendorString(char* text) {
    copyVstText(text, description.getVendorName(), kVstVendorStringSize);
    return true;
}

bool VstPlugin::getProductString(char* text) {
    copyVstText(text, description.getProductName(), kVstProductStringSize);
    return true;
}

std::int32_t VstPlugin::getVendorVersion() {
    return description.getVendorVersion();
}

std::int32_t VstPlugin::canDo(const char* text) {
    // 1 for a listed ability, otherwise 0. A firm "no" would be -1 in VST2, so 0 leaves the
    // question open.
    return std::ranges::count(description.getCanDos(), text) > 0;
}

std::int32_t VstPlugin::getGetTailSize() {
    // The description gives the tail in frames at the default rate. At twice that rate, 1000
    // frames become 2000.
    return Dsp::truncateToInt(static_cast<float>(description.getTailSize()) * getSampleRate() / kDefaultSampleRate);
}

std::int32_t VstPlugin::getNumMidiInputChannels() {
    return Midi::kNumChannels;
}

std::int32_t VstPlugin::getNumMidiOutputChannels() {
    return description.hasMidiOut() ? Midi::kNumChannels : 0;
}

std::intptr_t VstPlugin::vendorSpecific(std::int32_t index, std::intptr_t value, void* /*ptr*/, float opt) {
    // Both numbers must match and an editor must exist. Anything else is answered with 0 before
    // the claim on the GUI thread is made.
    if (editor == nullptr || index != kWheelRequest || value != kWheelValue)
        return 0;
    const GuiThreadClaim claim(GuiThreadClaim::Mode::kTake);
    return editor->onWheel(opt);
}

std::string VstPlugin::getInstallDirectory() const {
    return description.getContentFolder();
}

std::string VstPlugin::getContentPath(std::string_view relativePath) const {
    // An empty path means the folder itself, which comes back exactly as the description spells
    // it.
    return relativePath.empty() ? getInstallDirectory() : joinPath(getInstallDirectory(), relativePath);
}

} // namespace Fendrel
