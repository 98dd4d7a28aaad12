// One host parameter as "parameters.json" defines it. Only the module caches change after loading.
#pragma once

#include "engine/project/parameters/MappingEntry.h"

#include <cstdint>
#include <vector>

namespace mvnjson {
class value;
}

namespace Mvn {

/// An action on another host parameter that follows a change of this one.
struct ParameterRelation {
    int destination = 0;
    int mode = 0;
    int delayTicks = 0;
    /// It acts when an edit ends, and not at each write.
    bool atEndOfEdit = false;

    bool operator==(const ParameterRelation&) const = default;
};

struct ParameterRecord {
    /// False when a key that must hold a number holds something else. What was read up to there is kept.
    bool read(const mvnjson::value& json);

    bool drivesOthers() const { return !drivenIndices.empty(); }

    std::string id;
    std::string name;

    std::vector<MappingEntry> entries;
    /// The host parameters that take this one's value, as the file names them and as they were found. No chain of
    /// `drivenIndices` leads back to its start.
    std::vector<std::string> drivenIds;
    std::vector<int> drivenIndices;
    std::vector<ParameterRelation> relations;
    /// The host parameters to apply again after this one, as written: they may be out of range.
    std::vector<int> reapplyIndices;

    bool canModifyOtherParams = false;
    bool hidden = false;
    bool isSwitch = false;
    bool isTrigger = false;
    char submenuDelimiter = 0;
    int64_t groupIndex = -1;
    std::string randomizeGroup;
    /// -1 leaves it to the module.
    int stepCount = -1;
    /// A negative one leaves it to the module.
    float defaultValue = -1.0f;

    /// With a path, the module whose parameter `displayParameter` gives the value text.
    ModuleTarget displayModule;
    int displayParameter = 0;
    /// Texts spread over the value range, in place of the module's.
    std::vector<std::string> valueTexts;
    std::string unit;
};

} // namespace Mvn
