// The engine's editor: a frame that holds the front end. GUI thread only.
#pragma once

#include "gui/editor/VstEditor.h"

namespace Mvn {

class EngineVst;

class EngineEditor final : public Fendrel::VstEditor {
public:
    explicit EngineEditor(EngineVst& owner);

    bool open(void* hostWindow) override;

private:
    EngineVst& engine;
};

} // namespace Mvn
