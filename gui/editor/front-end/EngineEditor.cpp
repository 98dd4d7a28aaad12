#include "gui/editor/front-end/EngineEditor.h"

#include "engine/host/engine-object/EngineVst.h"
#include "gui/editor/front-end/FrontEndEditor.h"

namespace Mvn {

EngineEditor::EngineEditor(EngineVst& owner) : VstEditor(owner), engine(owner) {}

bool EngineEditor::open(void* hostWindow) {
    if (!VstEditor::open(hostWindow))
        return false;
    // Held, because the host may close the editor while a script shows a message box.
    const Kit::Ref<Kit::Frame> opened = getFrame();
    opened->addView(Kit::make<FrontEndEditor>(engine));
    return true;
}

} // namespace Mvn
