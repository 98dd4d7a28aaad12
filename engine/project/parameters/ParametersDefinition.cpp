#include "engine/project/parameters/ParametersDefinition.h"

#include "engine/project/MvnProject.h"
#include "engine/project/file-systems/FileSystem.h"
#include "engine/script/Context.h"
#include "platform/os/Messages.h"

namespace Mvn {
namespace {

int readRelationMode(const mvnjson::value& relation) {
    constexpr int kAutomate = 1;
    constexpr int kAutomateAndUpdateDisplay = 2;
    if (relation.contains("mode") || !relation.contains("full"))
        return relation.getInt("mode");
    return relation.getBool("full") ? kAutomate : kAutomateAndUpdateDisplay;
}

} // namespace

void ParametersDefinition::init(mvnbind::Context* scriptContext) {
    FileSystem* content = project.getMainFileSystem();
    if (content == nullptr)
        return;

    const std::string text = content->readFile("parameters.json");
    if (text.empty())
        Fendrel::showMessage("Morvane Engine", "Parameters definition not found");
    else
        load(text);

    if (scriptContext != nullptr) {
        for (int index = 0; index < getNumParameters(); ++index)
            scriptContext->setGlobal(getParameterId(index), index);
    }
}

void ParametersDefinition::jonParseError(const std::string& message) {
    Fendrel::showMessage("Error loading parameters.json", message);
}

void ParametersDefinition::load(const std::string& text) {
    mvnjson::array relations;
    setStateFiltered(text, [&](const mvnjson::value& root) {
        if (Fendrel::findParameterList(root) != nullptr) {
            groups = root.getArray("pg");
            relations = root.getArray("pr");
        }
    });
    resolve(relations);
    clearModuleCaches();
}

void ParametersDefinition::resolve(const mvnjson::array& relations) {
    records.assign(getList().size(), {});
    indexById.clear();
    for (int index = 0; index < getNumParameters(); ++index) {
        ParameterRecord& record = records[index];
        if (!record.read(getList()[index]))
            Fendrel::showMessage("Error", "Error parsing parameter:" + record.name);
        if (!record.id.empty())
            indexById[record.id] = index;
    }

    resolveDrivenParameters();
    for (const mvnjson::value& relation : relations)
        resolveRelation(relation);

    automatableWhenBound = std::vector<std::atomic<bool>>(records.size());
    activity.setSize(getNumParameters());
}

void ParametersDefinition::resolveDrivenParameters() {
    for (int driver = 0; driver < getNumParameters(); ++driver) {
        for (const std::string& id : records[driver].drivenIds) {
            const int driven = getParameterIndex(id);
            if (driven >= 0 && !reaches(driven, driver))
                records[driver].drivenIndices.push_back(driven);
        }
    }
}

bool ParametersDefinition::reaches(int from, int to) const {
    std::vector<bool> visited(records.size());
    std::vector<int> waiting{from};
    while (!waiting.empty()) {
        const int index = waiting.back();
        waiting.pop_back();
        if (index == to)
            return true;
        if (!visited[index])
            waiting.insert(waiting.end(), records[index].drivenIndices.begin(), records[index].drivenIndices.end());
        visited[index] = true;
    }
    return false;
}

void ParametersDefinition::resolveRelation(const mvnjson::value& relation) {
    const int source = getParameterIndex(relation.getString("src"));
    const int destination = getParameterIndex(relation.getString("dst"));
    if (source < 0 || destination < 0)
        return;
    records[source].relations.push_back({.destination = destination,
                                         .mode = readRelationMode(relation),
                                         .delayTicks = relation.getInt("delay"),
                                         .atEndOfEdit = relation.getBool("endEdit")});
}

template <typename Visit>
void ParametersDefinition::forEachTarget(Visit visit) {
    for (ParameterRecord& record : records) {
        for (MappingEntry& entry : record.entries)
            visit(entry.target);
        visit(record.displayModule);
    }
}

void ParametersDefinition::bindInstrument(const ModuleDirectory& instrument) {
    activity.clearFlags();
    for (size_t index = 0; index < automatableWhenBound.size(); ++index)
        automatableWhenBound[index] = JsonParametersDescription::canBeAutomated(static_cast<int>(index));
    isBound = true;
    keepsUnmappedValues = false;

    forEachTarget([&](const ModuleTarget& target) { target.findModule(instrument); });
}

void ParametersDefinition::forgetModule(const Fendrel::InternalPlugin* module) {
    forEachTarget([module](ModuleTarget& target) { target.forget(module); });
}

void ParametersDefinition::clearModuleCaches() {
    forEachTarget([](ModuleTarget& target) { target.clear(); });
    isBound = false;
}

bool ParametersDefinition::canBeAutomated(int index) const {
    if (isBound && findRecord(index) != nullptr)
        return automatableWhenBound[index];
    return JsonParametersDescription::canBeAutomated(index);
}

const ParameterRecord* ParametersDefinition::findRecord(int index) const {
    return index >= 0 && index < std::ssize(records) ? &records[index] : nullptr;
}

const std::string& ParametersDefinition::getParameterId(int index) const {
    static const std::string kNone;
    const ParameterRecord* record = findRecord(index);
    return record != nullptr ? record->id : kNone;
}

int ParametersDefinition::getParameterIndex(const std::string& id) const {
    if (const auto found = indexById.find(id); found != indexById.end())
        return found->second;
    Fendrel::showMessage("Error looking up parameter", id);
    return -1;
}

int ParametersDefinition::getGroupIndex(int index) const {
    const ParameterRecord* record = findRecord(index);
    return record != nullptr ? static_cast<int>(record->groupIndex) : -1;
}

std::string ParametersDefinition::getGroupName(int group) const {
    return group >= 0 && group < getNumGroups() ? groups[group].asString() : std::string();
}

bool ParametersDefinition::isInRandomizeGroup(int index, const std::string& filter) const {
    const ParameterRecord* record = findRecord(index);
    return record != nullptr && !record->randomizeGroup.empty() && (filter == "*" || filter == record->randomizeGroup);
}

} // namespace Mvn
