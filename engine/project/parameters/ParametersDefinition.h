// The host parameters of a project and the modules that they drive. It is filled once, before other threads see it.
// Binding and forgetting modules need the instrument's edit lock; any thread may use the lookups.
#pragma once

#include "engine/project/parameters/JsonParametersDescription.h"
#include "engine/project/parameters/ParameterActivity.h"
#include "engine/project/parameters/ParameterRecord.h"

namespace mvnbind {
class Context;
}

namespace Mvn {

class MvnProject;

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

private:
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
    ParameterActivity activity;
};

} // namespace Mvn
