#include "plugins/product/Tarvo.h"

#include "dsp/maths/Clamp.h"
#include "gui/editor/front-end/EngineEditor.h"
#include "gui/engine-items/EnginePanelScriptApi.h"
#include "gui/panels/PanelScriptApi.h"
#include "platform/kit/system/MessageWindow.h"
#include "plugins/product/ModuleTypes.h"

namespace Mvn {
namespace {

constexpr std::array kDivisions{"2",    "6/4",  "5/4",   "1",    "7/8",   "3/4",  "5/8",   "1/2",  "7/16",
                                "5/12", "3/8",  "1/2T",  "5/16", "1/4",   "3/16", "1/4T",  "1/8",  "1/8T",
                                "1/16", "1/20", "1/16T", "1/32", "1/32T", "1/64", "1/64T", "1/128"};
constexpr std::array kTriggerModes{"One-shot", "Toggle", "Hold", "Mono AT", "Poly AT"};

/// A value halfway between two entries gives the lower.
const char* nearestEntry(std::span<const char* const> texts, float value) {
    const float position = value * static_cast<float>(texts.size() - 1);
    return Fendrel::Dsp::clampedEntry(texts, static_cast<double>(position) + 0.4999);
}

/// The texts that the product fixes by host parameter, whatever its content says. Null for the others.
const char* fixedText(int index, float value) {
    const auto isAnyOf = [index](std::initializer_list<int> indices) { return std::ranges::count(indices, index) > 0; };
    const bool isOn = value >= 0.5f;
    if (isAnyOf({17, 21, 40, 44, 49, 54, 58, 62, 66, 70, 72}))
        return isOn ? "ON" : "OFF";
    if (index == 47)
        return isOn ? "Up" : "Down";
    if (index == 51)
        return isOn ? "Phaser" : "Flanger";
    if (isAnyOf({36, 61, 64, 68, 73}))
        return nearestEntry(kDivisions, value);
    if (isAnyOf({41, 45, 50, 55, 59, 63, 67, 71}))
        return nearestEntry(kTriggerModes, value);
    return nullptr;
}

void bindScriptClasses(mvnbind::Context& context) {
    registerScriptBaseClasses(context);
}

void bindAllScriptClasses(mvnbind::Context& context) {
    bindScriptClasses(context);
    Fendrel::bindPanelScriptApi(context);
    bindEnginePanelScriptApi(context);
}

std::unique_ptr<Fendrel::IPluginEditor> createEditor(EngineVst& engine) {
    return std::make_unique<EngineEditor>(engine);
}

} // namespace

ProductParts Tarvo::getParts() {
    return {.registerModuleTypes = registerModuleTypes,
            .bindScriptClasses = bindAllScriptClasses,
            .createEditor = createEditor};
}

Tarvo* Tarvo::create(audioMasterCallback host, const std::string& contentFolder, const ProductParts& productParts) {
    const Fendrel::GuiThreadClaim claim(Fendrel::GuiThreadClaim::Mode::kTake);
    return new Tarvo(host, contentFolder, productParts);
}

Tarvo::Tarvo(audioMasterCallback host, const std::string& contentFolder, const ProductParts& productParts)
    : EngineVstWrapper(host, contentFolder, kArchiveName, kVersion, productParts) {}

std::string Tarvo::getParameterDisplayText(int index) {
    const char* const fixed = fixedText(index, getParameter(index));
    return fixed != nullptr ? fixed : EngineVstWrapper::getParameterDisplayText(index);
}

AudioEffect* createEffectInstance(audioMasterCallback host) {
    Kit::installMessageWindow();
    return Tarvo::create(host, builtInContentFolder());
}

} // namespace Mvn
