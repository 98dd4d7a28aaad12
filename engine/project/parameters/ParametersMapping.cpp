// The work of the parameters definition while the plug-in runs: writes, edits, values, texts and relations.
#include "dsp/maths/Clamp.h"
#include "engine/base/plugin/InternalPlugin.h"
#include "engine/base/shell/IPluginShell.h"
#include "engine/project/parameters/ParametersDefinition.h"

#include <algorithm>

namespace Mvn {
namespace {

/// How far a write or an edit travels from one parameter to the next.
constexpr int kMaxChainLength = 256;
constexpr float kTriggerThreshold = 0.5f;

bool hasIndex(HostValues hostValues, int index) {
    return index >= 0 && index < std::ssize(hostValues);
}

float valueAt(HostValues hostValues, int index) {
    return hasIndex(hostValues, index) ? hostValues[index].get() : 0.0f;
}

/// What speaks for a record at some host value. Any part may be missing.
struct DisplaySource {
    const Fendrel::InternalPlugin* module = nullptr;
    int parameter = 0;
    const MappingEntry* entry = nullptr;
};

DisplaySource findDisplaySource(const ModuleDirectory& instrument, const ParameterRecord& record, float hostValue) {
    const MappingEntry* const first = record.entries.empty() ? nullptr : &record.entries.front();
    if (!record.displayModule.getPath().empty())
        return {record.displayModule.findModule(instrument), record.displayParameter, first};
    if (first == nullptr)
        return {};

    const auto match = std::ranges::find_if(record.entries, [=](const auto& each) { return each.covers(hostValue); });
    const MappingEntry& entry = match != record.entries.end() ? *match : *first;
    return {entry.target.findModule(instrument), entry.parameter, &entry};
}

void carryOut(Fendrel::IPluginShell& shell, int index, int mode) {
    enum Kind { kAutomate = 1, kAutomateAndUpdateDisplay, kGesture, kUpdateDisplay };
    constexpr int kKindMask = 0xFF;
    constexpr int kReadBackFirst = 0x100;

    if ((mode & kReadBackFirst) != 0)
        shell.parameterChanged(index);

    const int kind = mode & kKindMask;
    if (kind == kAutomate || kind == kAutomateAndUpdateDisplay)
        shell.automateHostParameter(index, shell.getHostParameter(index), false);
    if (kind == kAutomateAndUpdateDisplay || kind == kUpdateDisplay)
        shell.requestDisplayUpdate();
    if (kind == kGesture) {
        shell.beginHostEdit(index);
        shell.endHostEdit(index);
    }
}

} // namespace

/// One write, with the writes that led to it. It lives on the stack, so threads share no guard.
struct ParametersDefinition::Write {
    Write followedBy(int nextIndex, float nextValue, bool reapplies) const {
        return {instrument, hostValues, nextIndex, nextValue, this, reapplies, depth + 1};
    }

    /// Whether this write stems from the same parameter's own list of parameters to apply again.
    bool isEcho() const {
        for (const Write* step = this; step->cause != nullptr; step = step->cause) {
            if (step->isReapplication && step->cause->index == index)
                return true;
        }
        return false;
    }

    const ModuleDirectory& instrument;
    HostValues hostValues;
    int index = 0;
    float value = 0.0f;
    const Write* cause = nullptr;
    bool isReapplication = false;
    int depth = 0;
};

void ParametersDefinition::applyParameter(const ModuleDirectory& instrument, HostValues hostValues, int index,
                                          float value) {
    apply({instrument, hostValues, index, value});
}

void ParametersDefinition::apply(const Write& write) {
    if (!hasIndex(write.hostValues, write.index) || write.depth > kMaxChainLength)
        return;
    write.hostValues[write.index] = write.value;
    markChanged(write.index);

    const ParameterRecord* const record = findRecord(write.index);
    if (record == nullptr)
        return;

    for (const MappingEntry& entry : record->entries)
        entry.write(write.instrument, write.value);
    for (const int driven : record->drivenIndices)
        apply(write.followedBy(driven, write.value, false));

    if (record->isTrigger && write.value >= kTriggerThreshold)
        activity.triggers.insert(write.index);
    scheduleRelations(*record, false);

    if (!write.isEcho()) {
        for (const int other : record->reapplyIndices)
            apply(write.followedBy(other, valueAt(write.hostValues, other), true));
    }
}

void ParametersDefinition::scheduleRelations(const ParameterRecord& record, bool atEndOfEdit) {
    for (const ParameterRelation& relation : record.relations) {
        if (relation.atEndOfEdit == atEndOfEdit) {
            activity.pendingActions[relation.destination] = PendingAction{relation.mode, relation.delayTicks};
            activity.hasPendingActions = true;
        }
    }
}

void ParametersDefinition::beginEdit(const ModuleDirectory& instrument, int index) {
    markEdit(instrument, index, false, 0);
}

void ParametersDefinition::endEdit(const ModuleDirectory& instrument, int index) {
    markEdit(instrument, index, true, 0);
}

void ParametersDefinition::markEdit(const ModuleDirectory& instrument, int index, bool isEnd, int depth) {
    const ParameterRecord* const record = findRecord(index);
    if (record == nullptr || depth > kMaxChainLength)
        return;

    for (const int driven : record->drivenIndices)
        markEdit(instrument, driven, isEnd, depth + 1);
    for (const MappingEntry& entry : record->entries) {
        if (Fendrel::InternalPlugin* const module = entry.drivesLink() ? nullptr : entry.target.findModule(instrument))
            isEnd ? module->endEdit(entry.parameter) : module->beginEdit(entry.parameter);
    }
    if (isEnd)
        scheduleRelations(*record, true);
}

int ParametersDefinition::firstLeafOf(int index) const {
    while (findRecord(index) != nullptr && records[index].drivesOthers())
        index = records[index].drivenIndices.front();
    return index;
}

float ParametersDefinition::getValueFromModules(const ModuleDirectory& instrument, HostValues hostValues,
                                                int index) const {
    const ParameterRecord* const record = findRecord(index);
    if (record == nullptr)
        return 0.0f;
    if (record->drivesOthers())
        return valueAt(hostValues, record->drivenIndices.front());
    for (const MappingEntry& entry : record->entries) {
        if (const std::optional<float> value = entry.read(instrument))
            return *value;
    }
    return 0.0f;
}

void ParametersDefinition::refreshHostValue(const ModuleDirectory& instrument, HostValues hostValues, int index) const {
    if (hasIndex(hostValues, index))
        hostValues[index] = getValueFromModules(instrument, hostValues, index);
}

void ParametersDefinition::refreshHostValues(const ModuleDirectory& instrument, HostValues hostValues) const {
    const int count = static_cast<int>(std::min(records.size(), hostValues.size()));
    for (int index = 0; index < count; ++index) {
        if (!records[index].drivesOthers() && !(keepsUnmappedValues && records[index].entries.empty()))
            refreshHostValue(instrument, hostValues, index);
    }
    for (int index = 0; index < count; ++index) {
        if (records[index].drivesOthers())
            hostValues[index] = valueAt(hostValues, firstLeafOf(index));
    }
}

std::string ParametersDefinition::getParameterDisplay(const ModuleDirectory& instrument, HostValues hostValues,
                                                      int index, float value) const {
    index = firstLeafOf(index);
    const ParameterRecord* const record = findRecord(index);
    if (record == nullptr)
        return {};

    const bool isCurrent = value == kCurrentValue;
    const float hostValue = isCurrent ? valueAt(hostValues, index) : value;
    const auto [module, parameter, entry] = findDisplaySource(instrument, *record, hostValue);
    if (module == nullptr || entry == nullptr)
        return {};

    if (entry->drivesLink())
        return entry->getLinkText(isCurrent ? getValueFromModules(instrument, hostValues, index) : value);
    if (!record->valueTexts.empty())
        return Fendrel::Dsp::choiceEntry(record->valueTexts, hostValue);
    const float moduleValue = isCurrent ? module->getParameter(parameter) : entry->toTargetValue(value);
    return module->getParameterDisplay(parameter, moduleValue) + record->unit;
}

std::string ParametersDefinition::getDisplayName(const ModuleDirectory& instrument, int index) const {
    const ParameterRecord* record = findRecord(index);
    if (record == nullptr)
        return {};
    while (record->name.empty() && record->drivesOthers())
        record = &records[record->drivenIndices.front()];
    if (!record->name.empty() || record->entries.empty())
        return record->name;

    const MappingEntry& entry = record->entries.front();
    const Fendrel::InternalPlugin* const module = entry.drivesLink() ? nullptr : entry.target.findModule(instrument);
    return module != nullptr ? module->getParameterName(entry.parameter) : std::string();
}

int ParametersDefinition::getNumSteps(const ModuleDirectory& instrument, int index) const {
    const ParameterRecord* const record = findRecord(index);
    if (record == nullptr)
        return -1;
    if (record->isSwitch)
        return 2;
    if (record->stepCount != -1)
        return record->stepCount;
    const DisplaySource source = findDisplaySource(instrument, *record, 0.0f);
    return source.module != nullptr ? source.module->getParameterType(source.parameter) : -1;
}

float ParametersDefinition::getParameterValue(const ModuleDirectory& instrument, int index) const {
    const ParameterRecord* record = findRecord(index);
    if (record == nullptr)
        return 0.0f;
    while (record->defaultValue < 0.0f && record->drivesOthers())
        record = &records[record->drivenIndices.front()];
    if (record->defaultValue >= 0.0f)
        return record->defaultValue;
    return record->entries.empty() ? 0.0f : record->entries.front().getTargetDefault(instrument);
}

void ParametersDefinition::runPendingActions(Fendrel::IPluginShell& shell) {
    // Nearly every tick finds nothing pending, and a look costs less than an exchange.
    const bool isPending =
        activity.hasPendingActions.load(std::memory_order_relaxed) && activity.hasPendingActions.exchange(false);
    for (int index = 0; isPending && index < std::ssize(activity.pendingActions); ++index) {
        PendingAction action = activity.pendingActions[index];
        const bool isDue = action.delayTicks <= 0;
        const PendingAction next = isDue ? PendingAction{} : PendingAction{action.mode, action.delayTicks - 1};
        // When a write has just replaced the action, the new one waits for the next tick.
        if (!activity.pendingActions[index].compare_exchange_strong(action, next))
            continue;
        if (isDue)
            carryOut(shell, index, action.mode);
        else
            activity.hasPendingActions = true;
    }
    promotePendingTriggers();
}

void ParametersDefinition::promotePendingTriggers() {
    activity.triggers.drain([this](int index) { activity.triggerResets.insert(index); });
}

void ParametersDefinition::clearPendingActions() {
    keepsUnmappedValues = true;
    if (activity.hasPendingActions.exchange(false)) {
        for (std::atomic<PendingAction>& action : activity.pendingActions)
            action = PendingAction{};
    }
}

} // namespace Mvn
