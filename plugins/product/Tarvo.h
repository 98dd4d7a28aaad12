// The product: the one place that joins the engine, the modules and the editor. Built on the host's thread.
#pragma once

#include "engine/host/engine-object/EngineVstWrapper.h"

namespace Mvn {

class Tarvo : public EngineVstWrapper {
public:
    static constexpr const char* kArchiveName = "data.mvnz";
    static constexpr const char* kVersion = "1.1.5.bc040bf312";

    /// The module types, script classes and editor that the product is built with.
    static ProductParts getParts();

    /// Makes a plug-in while no other thread runs the library's timers. The host owns it. May throw.
    static Tarvo* create(audioMasterCallback host, const std::string& contentFolder,
                         const ProductParts& productParts = getParts());

    std::string getParameterDisplayText(int index) override;

protected:
    /// The caller holds a `GuiThreadClaim`.
    Tarvo(audioMasterCallback host, const std::string& contentFolder, const ProductParts& productParts);
};

/// The product over its installed content. May throw.
AudioEffect* createEffectInstance(audioMasterCallback host);

} // namespace Mvn
