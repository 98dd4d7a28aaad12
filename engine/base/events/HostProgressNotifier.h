// Follows the long tasks that are announced on a plug-in's hub. GUI thread.
#pragma once

#include "engine/base/events/Event.h"

#include <map>
#include <string>

namespace Fendrel {
class LocalEvents;
}

namespace Mvn {

class HostProgressNotifier {
public:
    explicit HostProgressNotifier(Fendrel::LocalEvents& events);
    virtual ~HostProgressNotifier() = default;

protected:
    struct Task {
        std::string text;
        float progress = 0.0f;

        bool operator==(const Task&) const = default;
    };

    /// The tasks that have not ended, by name.
    const std::map<std::string, Task>& getRunningTasks() const { return runningTasks; }

private:
    std::map<std::string, Task> runningTasks;
    mvnevents::ScopedCallbacksHolder progressSubscriptions;
};

} // namespace Mvn
