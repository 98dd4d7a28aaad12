/*
 * Keeps the parameter records as JSON and answers queries straight from them, except for the
 * automation switch, which lives in a vector of atomics beside the list. Calling setState fills
 * both, and getState merges the switches back into a copy of the records.
 */
#include "engine/project/parameters/JsonParametersDescription.h"

namespace Fendrel {

const mvnjson::value* findParameterList(const mvnjson::value& root) {
    return root.isArray() ? &root : root.find("p");
}

std::string JsonParametersDescription::getParameterName(int index) const {
    return contains(index) ? list[index].getString("n") : std::string();
}

bool JsonParametersDescription::canBeAutomated(int index) const {
    return contains(index) && automationAllowed[index];
}

bool JsonParametersDescription::hasFlag(int index, int flag) const {
    // Bit 0 is the switch, which this list does not report.
    return contains(index) && flag >= kUsesIntegerRange && flag <= kUsesDisplayIndex &&
           (list[index].getInt64("fl") & (2 << flag)) != 0;
}

void JsonParametersDescription::setCanBeAutomated(int index, bool enabled) {
    if (contains(index))
        automationAllowed[index] = enabled;
}

void JsonParametersDescription::getState(mvnjson::value& out) {
    mvnjson::array records = list;
    for (size_t index = 0; index < records.size(); ++index) {
        // A missing "cba" counts as true, so a record gains the member only when its switch was
        // turned off.
        if (records[index].getBool("cba", true) != automationAllowed[index])
            records[index]["cba"] = automationAllowed[index].load();
    }
    out["p"] = std::move(records);
    out["c"] = companion;
}

bool JsonParametersDescription::setState(const mvnjson::value& state) {
    const mvnjson::value* records = findParameterList(state);
    if (records == nullptr)
        return false;

    list = records->asArray();
    companion = state.get("c");
    // Atomics can't be moved, so the vector can't be resized and is replaced whole.
    automationAllowed = std::vector<std::atomic<bool>>(list.size());
    for (size_t index = 0; index < list.size(); ++index)
        automationAllowed[index] = list[index].getBool("cba", true);
    return true;
}

} // namespace Fendrel
