// The host's view of the parameters, and its safe way to modules that the GUI thread may be replacing. Any thread;
// only a text allocates, and nothing waits.
#pragma once

#include "engine/base/threads/LockFreeQueue.h"
#include "engine/project/parameters/ParametersDefinition.h"

#include <functional>

namespace Mvn {

class MvnInstrument;

class HostParameters {
public:
    /// All values start at 0.
    explicit HostParameters(ParametersDefinition& parametersDefinition);

    bool contains(int index) const { return index >= 0 && index < std::ssize(values); }
    float get(int index) const { return contains(index) ? values[index].get() : 0.0f; }

    // These need an index that is contained.

    void store(int index, float value) { values[index] = value; }
    /// Writes a value to the modules. One that meets another thread's edit is kept for `applyDeferredWrites`.
    void apply(MvnInstrument& instrument, int index, float value);
    /// Reads a value back from the modules, and marks it as changed.
    void refresh(MvnInstrument& instrument, int index);

    /// Does nothing while another thread's edit lasts.
    void applyDeferredWrites(MvnInstrument& instrument);
    /// Reads all values back. The caller holds the edit lock.
    void refreshAll(MvnInstrument& instrument);
    /// Empty while another thread edits the modules.
    std::string getDisplay(MvnInstrument& instrument, int index, float value);

    /// Keeps a change for the scripts, which only the GUI thread may run.
    void postNotification(int index, float value);
    /// Hands over what was posted, in order. Where there was no room, a parameter's latest value stands for the lost.
    void takeNotifications(const std::function<void(int index, float value)>& notify);

private:
    struct Notification {
        int index = 0;
        float value = 0.0f;
    };

    ParametersDefinition& definition;
    std::vector<Fendrel::Relaxed<float>> values;

    /// Not a number where no write waits.
    std::vector<std::atomic<float>> deferredValues;
    HostParameterSet deferredIndices;

    Fendrel::LockFreeQueue<Notification> notifications;
    HostParameterSet lostNotifications;
};

} // namespace Mvn
