/*
 * Carries parameter values between the host and the modules, and changes to the scripts. Work on
 * modules goes through one helper, which can refuse it during another thread's edit; a refused
 * write waits in a slot of its own until a later call applies it. Notifications take a queue, with
 * a set of indices for those that find it full.
 */
#include "engine/host/engine-object/HostParameters.h"

#include "engine/base/threads/AsyncRunnableQueue.h"
#include "engine/modules/instrument/MvnInstrument.h"

#include <cmath>
#include <limits>

namespace Mvn {
namespace {

constexpr float kNoWrite = std::numeric_limits<float>::quiet_NaN();

/// Runs `work` unless modules may be deleted under it. The GUI thread is the one that deletes them.
template <typename Work>
bool withModules(MvnInstrument& instrument, Work work) {
    // Deletion happens on this same thread, so it cannot overlap the work, and no visit is needed.
    if (Fendrel::isUiThread()) {
        work();
        return true;
    }
    const EditLock::Visit visit(instrument.getEditLock());
    if (visit)
        work();
    // False tells the caller that the work did not run.
    return static_cast<bool>(visit);
}

} // namespace

HostParameters::HostParameters(ParametersDefinition& parametersDefinition)
    : definition(parametersDefinition), values(definition.getNumParameters()), deferredValues(values.size()),
      notifications(Fendrel::kRunnableQueueCapacity) {
    deferredIndices.setSize(definition.getNumParameters());
    lostNotifications.setSize(definition.getNumParameters());
}

void HostParameters::apply(MvnInstrument& instrument, int index, float value) {
    // An older write may still wait here. Were it left, a later drain would put it over the newer
    // value. Its index can stay in the set, since the drain skips a slot that is not a number.
    deferredValues[index] = kNoWrite;
    if (withModules(instrument, [&] { definition.applyParameter(instrument, values, index, value); }))
        return;
    // The value goes in before its index, so that a drain that meets the index finds the value
    // too.
    deferredValues[index] = value;
    deferredIndices.insert(index);
}

void HostParameters::applyDeferredWrites(MvnInstrument& instrument) {
    // Nearly every block finds nothing deferred, and a look costs less than a visit.
    if (!deferredIndices.isFlagged())
        return;
    withModules(instrument, [&] {
        deferredIndices.drain([&](int index) {
            // The exchange takes the value and empties the slot in one step, so a write that
            // arrives in between is not wiped out unseen.
            if (const float value = deferredValues[index].exchange(kNoWrite); !std::isnan(value))
                definition.applyParameter(instrument, values, index, value);
        });
    });
}

void HostParameters::refresh(MvnInstrument& instrument, int index) {
    withModules(instrument, [&] { definition.refreshHostValue(instrument, values, index); });
    // The mark is set even when the visit was refused and the stored value is still the old one.
    definition.markChanged(index);
}

void HostParameters::refreshAll(MvnInstrument& instrument) {
    definition.refreshHostValues(instrument, values);
}

std::string HostParameters::getDisplay(MvnInstrument& instrument, int index, float value) {
    std::string text;
    withModules(instrument, [&] { text = definition.getParameterDisplay(instrument, values, index, value); });
    return text;
}

void HostParameters::postNotification(int index, float value) {
    if (!notifications.push({index, value}))
        lostNotifications.insert(index);
}

void HostParameters::takeNotifications(const std::function<void(int, float)>& notify) {
    // The count is limited, or automation that outruns the scripts would never let the GUI thread go.
    for (std::size_t count = 0; count < Fendrel::kRunnableQueueCapacity; ++count) {
        const std::optional<Notification> notification = notifications.pop();
        if (!notification)
            break;
        notify(notification->index, notification->value);
    }
    // The lost values themselves are gone, so this passes on what is stored now, after all that
    // came from the queue.
    lostNotifications.drain([&](int index) { notify(index, get(index)); });
}

} // namespace Mvn
