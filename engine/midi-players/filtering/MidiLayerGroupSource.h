#pragma once

// A second base for players that choose, note by note, which group of layers is to sound. The choice is a text, which
// is written and read on the audio thread, or under the edit lock.

#include "engine/base/json/Value.h"

#include <string>
#include <vector>

namespace Mvn {

class MidiLayerGroupSource {
public:
    virtual ~MidiLayerGroupSource() = default;

    const std::string& getGroupValue() const { return groupValue; }

protected:
    /// The groups to choose from. An element that is no string stands for the empty name.
    void setGroupNames(const mvnjson::array& names);
    /// Does not allocate. An index without a name changes nothing.
    void chooseGroup(std::size_t index);
    void setGroupValue(std::string_view name) { groupValue = name; }

private:
    std::vector<std::string> groupNames;
    std::string groupValue;
};

} // namespace Mvn
