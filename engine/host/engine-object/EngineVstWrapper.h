// Turns a content folder and the name of the archive in it into a complete engine object, on the host's thread.
#pragma once

#include "engine/host/engine-object/EngineVst.h"
#include "engine/host/shell/EngineParameters.h"
#include "engine/project/description/MorvanePluginDescription.h"

namespace Mvn {

/// A base, so that it is complete before the engine object is built from it, and outlives it.
class EngineDescriptionHolder {
protected:
    EngineDescriptionHolder(const std::string& folder, const std::string& archive);

    const std::string contentFolderText;
    const std::string archiveName;
    MorvanePluginDescription heldDescription;
    const EngineParameters heldParameters;
};

class EngineVstWrapper : private EngineDescriptionHolder, public EngineVst {
public:
    /// Missing content is reported in message boxes and gives a plug-in that stays silent.
    EngineVstWrapper(audioMasterCallback host, const std::string& contentFolder, const std::string& archive,
                     const std::string& versionText, const ProductParts& productParts);

    std::string getInstallDirectory() const override;
    std::string getProjectPath() const override { return getContentPath(archiveName); }
};

} // namespace Mvn
