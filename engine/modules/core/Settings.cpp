/*
 * Passes each call to the option structs in the order they were added; all share one JSON object,
 * so their keys must differ.
 */
#include "engine/modules/core/Settings.h"

namespace Mvn {

void ModuleSettings::getState(mvnjson::value& out) {
    out.editObject();
    for (const auto& group : groups)
        group->write(out);
}

bool ModuleSettings::setState(const mvnjson::value& state) {
    for (const auto& group : groups)
        group->read(state);
    return true;
}

void ModuleSettings::resetToDefaults() {
    for (const auto& group : groups)
        group->reset();
}

} // namespace Mvn
