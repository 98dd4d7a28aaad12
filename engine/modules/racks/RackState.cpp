#include "engine/modules/racks/RackState.h"

#include "engine/base/json/Serializable.h"

#include <algorithm>

namespace Mvn {
namespace {

/// More than any instrument needs, and few enough that a damaged preset cannot use up the memory.
constexpr std::int64_t kMostClones = 256;

std::string suffixOf(int number) {
    return '[' + std::to_string(number) + ']';
}

/// Turns the state of one clone, or of the original, into that of the next. Names of other modules change too, so that
/// the clones of a group refer to each other.
void advanceClone(mvnjson::value& state, int cloneIndex) {
    const std::string previous = suffixOf(cloneIndex);
    const std::string next = suffixOf(cloneIndex + 1);
    Fendrel::Serializable::updateValueForKeys(
        state, {"uid", "mainEnv", "self", "instanceName"},
        [&](std::string& name) { name.replace(std::min(name.find(previous), name.size()), previous.size(), next); });
    state["cloneIndex_"] = cloneIndex;
}

} // namespace

void forEachModuleState(const mvnjson::array& elements, const std::function<void(const mvnjson::value&)>& visit) {
    for (const mvnjson::value& element : elements) {
        if (!element.contains("path"))
            continue;
        visit(element);

        const std::int64_t numClones = std::min(element.getInt64("numClones"), kMostClones);
        if (numClones <= 0)
            continue;
        mvnjson::value clone = element;
        clone["clonedFrom_"] = element.getString("uid");
        clone["editorCollapsed"] = true;
        for (int cloneIndex = 1; cloneIndex <= numClones; ++cloneIndex) {
            advanceClone(clone, cloneIndex);
            visit(clone);
        }
    }
}

} // namespace Mvn
