// What the shell tells its editor beyond the calls of the VST interface.
#pragma once

#include "platform/vst2/AEffEditor.h"

namespace Fendrel {

class IPluginEditor : public AEffEditor {
public:
    /// Just before the host closes the editor, and just after it has opened it. GUI thread.
    virtual void saveEditorState() = 0;
    virtual void applyEditorState() = 0;

    /// On whichever thread the host switches the plug-in off and on.
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

} // namespace Fendrel
