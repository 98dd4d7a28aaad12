#include "bridge/Creation.h"

#include "platform/kit/system/MessageWindow.h"
#include "plugins/product/Tarvo.h"

namespace Mvn {
namespace {

constexpr const char* kProductTag = "TARVO";

/// Keeps JUCE's message manager alive for as long as the engine. `effClose` deletes it.
class WrappedPlugin final : public Tarvo {
public:
    explicit WrappedPlugin(audioMasterCallback host) : Tarvo(host, builtInContentFolder(), getParts()) {}

    ~WrappedPlugin() override {
        // After a close from under a message box, one of JUCE's timers may be further down the stack. JUCE then stays
        // for good, as the library does.
        if (Bridge::EffectCallScope::isOpen())
            std::ignore = guiServices.release();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> guiServices = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
};

void giveSoleWindowNativeTitleBar() {
    // Without a window there may be no desktop object yet, and asking for it would make one.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
        juce::TopLevelWindow::getNumTopLevelWindows() == 0)
        return;
    const juce::Desktop& desktop = juce::Desktop::getInstance();
    if (desktop.getNumComponents() != 1)
        return;
    if (auto* const window = dynamic_cast<juce::TopLevelWindow*>(desktop.getComponent(0)))
        window->setUsingNativeTitleBar(true);
}

} // namespace

AEffect* entryPoint_detailsFromJsonFiles(audioMasterCallback host) {
    Kit::installMessageWindow();
    const Fendrel::GuiThreadClaim claim(Fendrel::GuiThreadClaim::Mode::kTake);
    return (new WrappedPlugin(host))->getAeffect();
}

std::unique_ptr<juce::MVNVSTPluginInstance> createEngineInstance(std::string_view, std::string_view, float sampleRate,
                                                                 int blockSize) {
    giveSoleWindowNativeTitleBar();
    return juce::MVNVSTPluginInstance::create(entryPoint_detailsFromJsonFiles, sampleRate, blockSize, {}, kProductTag);
}

} // namespace Mvn

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
    return Mvn::createEngineInstance(Mvn::builtInContentFolder(), Mvn::Tarvo::kArchiveName, Bridge::kDefaultSampleRate,
                                     Bridge::kDefaultBlockSize)
        .release();
}
