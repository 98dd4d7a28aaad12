// The host parameters of a project and the modules that they drive. It is filled once, before other threads see it.
// Binding and forgetting modules need the instrument's edit lock; any thread may use the lookups.
#pragma once

#include "engine/base/threads/Relaxed.h"
#include "engine/project/parameters/JsonParametersDescription.h"
#include "engine/project/parameters/ParameterActivity.h"
#include "engine/project/parameters/ParameterRecord.h"

#include <span>

namespace Fendrel {
class IPluginShell;
}

namespace mvnbind {
class Context;
}

namespace Mvn {

class MvnProject;

/// The host's view of every host parameter.
using HostValues = std::span<Fendrel::Relaxed<float>>;

class ParametersDefinition : public Fendrel::JsonParametersDescription {
public:
    explicit ParametersDefinition(const MvnProject& owner) : project(owner) {}

    /// Reads "parameters.json" of the main content, and gives scripts each parameter's index under its id.
    void init(mvnbind::Context* scriptContext);

    /// Finds the modules and takes over the automation flags. The instrument calls it when it has built its modules.
    void bindInstrument(const ModuleDirectory& instrument);
    /// To be called before a module is deleted.
    void forgetModule(const Fendrel::InternalPlugin* module);
    /// To be called before all modules are deleted.
    void clearModuleCaches();

    /// While an instrument is bound, this is the answer as of `bindInstrument`.
    bool canBeAutomated(int index) const override;

    const std::vector<ParameterRecord>& getRecords() const { return records; }
    /// Null for an index out of range.
    const ParameterRecord* findRecord(int index) const;
    const std::string& getParameterId(int index) const;
    /// An unknown id is reported in a message box and gives -1.
    int getParameterIndex(const std::string& id) const;

    int getGroupIndex(int index) const;
    int getNumGroups() const { return static_cast<int>(groups.size()); }
    std::string getGroupName(int group) const;
    /// The filter "*" stands for every parameter that is in some group.
    bool isInRandomizeGroup(int index, const std::string& filter) const;

    ParameterActivity& getActivity() { return activity; }

    // From host values to modules and back. Any thread, provided that no module or link is deleted meanwhile.

    /// In place of a value: the one that the parameter has now.
    static constexpr float kCurrentValue = -1.0f;

    /// Stores a host value and writes it to everything that it drives. Neither locks nor allocates.
    void applyParameter(const ModuleDirectory& instrument, HostValues hostValues, int index, float value);
    void beginEdit(const ModuleDirectory& instrument, int index);
    void endEdit(const ModuleDirectory& instrument, int index);

    /// The host value that the present state of the modules stands for.
    float getValueFromModules(const ModuleDirectory& instrument, HostValues hostValues, int index) const;
    void refreshHostValue(const ModuleDirectory& instrument, HostValues hostValues, int index) const;
    void refreshHostValues(const ModuleDirectory& instrument, HostValues hostValues) const;

    std::string getParameterDisplay(const ModuleDirectory& instrument, HostValues hostValues, int index,
                                    float value) const;
    std::string getDisplayName(const ModuleDirectory& instrument, int index) const;
    /// -1 when it is not known.
    int getNumSteps(const ModuleDirectory& instrument, int index) const;
    /// The default value.
    float getParameterValue(const ModuleDirectory& instrument, int index) const;

    // What follows a write. The instrument's control-rate tick calls `runPendingActions`.

    void markChanged(int index) { activity.changed.insert(index); }
    /// Counts the relations' delays down, carries out those that are due, and promotes the triggers.
    void runPendingActions(Fendrel::IPluginShell& shell);
    /// Leaves the triggers that the modules have now seen to be reset.
    void promotePendingTriggers();
    /// Ends the reading of a state that holds only host values. Until the next full state, a refresh keeps the values
    /// of parameters that are mapped to nothing.
    void clearPendingActions();

private:
    struct Write;

    void apply(const Write& write);
    void markEdit(const ModuleDirectory& instrument, int index, bool isEnd, int depth);
    void scheduleRelations(const ParameterRecord& record, bool atEndOfEdit);
    /// Where following each record's first driven parameter ends.
    int firstLeafOf(int index) const;

    void jonParseError(const std::string& message) override;

    void load(const std::string& text);
    void resolve(const mvnjson::array& relations);
    void resolveDrivenParameters();
    void resolveRelation(const mvnjson::value& relation);
    /// Whether a write of `from` arrives at `to`.
    bool reaches(int from, int to) const;
    template <typename Visit>
    void forEachTarget(Visit visit);

    const MvnProject& project;
    std::vector<ParameterRecord> records;
    std::map<std::string, int> indexById;
    mvnjson::array groups;

    std::vector<std::atomic<bool>> automatableWhenBound;
    std::atomic<bool> isBound = false;
    std::atomic<bool> keepsUnmappedValues = false;
    ParameterActivity activity;
};

} // namespace Mvn
