// Owns the script context of a plug-in instance, with the global functions and the timers that every script can use.
// GUI thread only.
#pragma once

#include "engine/base/threads/MainTimer.h"
#include "engine/script/Scriptable.h"

#include <memory>
#include <string>
#include <vector>

namespace Mvn {

/// The title of the boxes that scripts open with "alert". All instances share it; any thread may use it.
std::string getApplicationName();
void setApplicationName(const std::string& name);

class ScriptContextOwner : public mvnbind::Scriptable {
public:
    ScriptContextOwner();
    virtual ~ScriptContextOwner();

    /// Null while there is none.
    virtual mvnbind::Context* getContext() const { return context.get(); }

    /// Replaces the context by a new one, or by none when the interpreter cannot be created. An override calls this
    /// first, then adds its own classes and objects.
    virtual void createScriptContext();
    /// Timers go on: each runs in the context that exists when it is due, and ends when there is none.
    virtual void destroyScriptContext();

    /// The text form of the code's value. An error is shown in a message box and gives the empty text, as does a
    /// missing context.
    std::string evaluate(const std::string& code);

private:
    class JsTimer;

    JsTimer* createTimer(const char* code, int intervalMs);

    /// Shared with the evaluations in progress: the context may be replaced or destroyed from inside one.
    std::shared_ptr<mvnbind::Context> context;
    Fendrel::MainTimer scriptTimer;
    std::vector<std::shared_ptr<JsTimer>> jsTimers;
};

} // namespace Mvn
