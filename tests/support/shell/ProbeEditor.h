// An editor without a window, which notes what the shell asks of it.
#pragma once

#include "engine/host/shell/IPluginEditor.h"

#include <string>
#include <vector>

namespace Testing {

class ProbeEditor final : public Fendrel::IPluginEditor {
public:
    /// The notes may outlive the editor.
    explicit ProbeEditor(std::vector<std::string>& log) : notes(log) {}

    bool getRect(ERect**) override { return false; }
    bool open(void*) override { return opened = note("open"); }
    void close() override { opened = !note("close"); }
    bool isOpen() override { return opened; }
    void idle() override { note("idle"); }
    bool onWheel(float) override { return note("wheel"); }
    void saveEditorState() override { note("save"); }
    void applyEditorState() override { note("apply"); }
    void suspend() override { note("suspend"); }
    void resume() override { note("resume"); }

private:
    bool note(const char* what) {
        notes.emplace_back(what);
        return true;
    }

    std::vector<std::string>& notes;
    bool opened = false;
};

} // namespace Testing
