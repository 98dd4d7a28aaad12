// The editor as the host sees it: a frame inside the host's window, whose size outlasts a closing. A derived editor
// fills the frame when it opens. GUI thread, except where it says otherwise.
#pragma once

#include "engine/base/events/Event.h"
#include "engine/base/json/Value.h"
#include "engine/host/shell/IPluginEditor.h"
#include "gui/editor/VstEditorFrame.h"
#include "platform/kit/views/Control.h"

#include <atomic>

namespace Fendrel {

class VstPlugin;

class VstEditor : public IPluginEditor, public Kit::ControlListener, private Kit::FrameListener {
public:
    /// Tells the skin store of the UI scale, and of the plug-in's "skin" folder when there is one.
    explicit VstEditor(VstPlugin& owner);
    ~VstEditor() override;

    VstPlugin& getPlugin() const { return plugin; }
    /// Null while closed.
    VstEditorFrame* getFrame() const { return frame.get(); }

    bool getRect(ERect** rect) override;
    /// False, and closed, when there is no display or the window is of no use.
    bool open(void* window) override;
    /// Goes back to the size that the plug-in's description gives.
    void close() override;
    bool isOpen() override { return static_cast<bool>(frame); }
    /// Carries out a change of size, and passes the state of the keyboard and the wheels on to the plug-in's events.
    void idle() override;
    bool onKeyDown(const VstKeyCode& code) override;
    bool onWheel(float distance) override;

    // Any thread.
    void suspend() override { suspended = true; }
    void resume() override { suspended = false; }
    bool isSuspended() const { return suspended; }

    /// The state is the editor's size, and whatever the subscribers of the plug-in's events add.
    virtual void saveEditorState(mvnjson::value& state);
    virtual void applyEditorState(const mvnjson::value& state);
    void saveEditorState() override { saveEditorState(editorState); }
    void applyEditorState() override { applyEditorState(editorState); }

    /// Automates the parameter that the control's tag names.
    void valueChanged(Kit::Control& control) override;

protected:
    /// Null makes `open` fail.
    virtual Kit::Ref<VstEditorFrame> createFrame(Kit::Point size);

private:
    void beginEdit(int tag) override;
    void endEdit(int tag) override;

    void computeEditorRect();
    Kit::Point getSize() const;
    void setSize(Kit::Point size);
    void requestSize(Kit::Point size);
    void resize();
    void relayMidiState();
    void showBusy(bool busy);

    VstPlugin& plugin;
    Kit::Ref<VstEditorFrame> frame;
    ERect editorRect;
    Kit::Point minimumSize;
    bool resizePending = false;
    std::atomic<bool> suspended = true;
    float lastModWheelValue = 0.0f;
    float lastPitchBendValue = 0.0f;
    mvnjson::value editorState{mvnjson::Kind::Object};
    mvnevents::ScopedCallbackID busySubscription;
};

} // namespace Fendrel
