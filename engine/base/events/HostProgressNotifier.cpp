#include "engine/base/events/HostProgressNotifier.h"

#include "engine/base/events/LocalEvents.h"

namespace Mvn {

HostProgressNotifier::HostProgressNotifier(Fendrel::LocalEvents& events) {
    progressSubscriptions.subscribe(events.progressText, [this](const std::string& task, const std::string& text) {
        runningTasks[task] = {.text = text};
    });
    progressSubscriptions.subscribe(events.progressValue, [this](const std::string& task, float progress) {
        runningTasks[task].progress = progress;
    });
    progressSubscriptions.subscribe(events.progressEnd, [this](const std::string& task) { runningTasks.erase(task); });
}

} // namespace Mvn
