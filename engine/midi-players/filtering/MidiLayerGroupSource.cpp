/*
 * Stores the group names and reserves room for the longest, so that a later choice can copy a name
 * without allocating.
 */
#include "engine/midi-players/filtering/MidiLayerGroupSource.h"

namespace Mvn {

void MidiLayerGroupSource::setGroupNames(const mvnjson::array& names) {
    groupNames.clear();
    for (const mvnjson::value& name : names)
        groupValue.reserve(groupNames.emplace_back(name.asString()).size());
}

void MidiLayerGroupSource::chooseGroup(std::size_t index) {
    if (index < groupNames.size())
        setGroupValue(groupNames[index]);
}

} // namespace Mvn
