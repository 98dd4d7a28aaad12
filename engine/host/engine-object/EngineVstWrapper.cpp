/*
 * Gathers what the engine object is built from: the description and the parameter list come first,
 * then the engine object that is given both, and last the editor, which is handed the finished
 * object.
 */
#include "engine/host/engine-object/EngineVstWrapper.h"

#include "platform/os/Paths.h"

namespace Mvn {

// Folder "C" and archive "a" give both held members the path "C/a".
EngineDescriptionHolder::EngineDescriptionHolder(const std::string& folder, const std::string& archive)
    : contentFolderText(folder), archiveName(archive), heldDescription(folder + '/' + archive),
      heldParameters(folder + '/' + archive) {
    heldDescription.setContentFolder(folder);
}

EngineVstWrapper::EngineVstWrapper(audioMasterCallback host, const std::string& contentFolder,
                                   const std::string& archive, const std::string& versionText,
                                   const ProductParts& productParts)
    : EngineDescriptionHolder(contentFolder, archive), EngineVst(host, heldDescription, heldParameters, productParts) {
    version = versionText;
    // Whatever the editor's creation throws ends here, so the construction still succeeds.
    try {
        if (productParts.createEditor != nullptr)
            setEditor(productParts.createEditor(*this));
    } catch (...) {
        // The plug-in still plays, and the host shows its own controls.
    }
}

std::string EngineVstWrapper::getInstallDirectory() const {
    return Fendrel::joinPath(contentFolderText, {});
}

} // namespace Mvn
