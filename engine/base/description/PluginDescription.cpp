/*
 * Builds the answers that take more than a plain lookup: lists, numbered channel names and
 * strictly whole numbers. All stored values come through the virtual `getValue`, so these methods
 * work with any implementation.
 */
#include "engine/base/description/PluginDescription.h"

namespace Fendrel {

std::string PluginDescription::getString(std::string_view key, std::string_view fallback) const {
    return getValue(key).asString(fallback);
}

std::vector<std::string> PluginDescription::getCanDos() const {
    const mvnjson::value& listed = getValue("canDo");
    // Only a missing or mistyped list gets the defaults. An empty array is respected and yields no
    // entries, and entries that are not strings are skipped.
    if (!listed.isArray())
        return {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents",
                "sendVstMidiEvent", "receiveVstTimeInfo",  "conformsToWindowRules"};

    std::vector<std::string> canDos;
    for (const mvnjson::value& canDo : listed.asArray()) {
        if (canDo.isString())
            canDos.push_back(canDo.asString());
    }
    return canDos;
}

std::string PluginDescription::getInputName(int index) const {
    // Names count from 1, so index 0 gives "In1". The wider type keeps the addition from
    // overflowing at the largest `int`.
    return "In" + std::to_string(std::int64_t{index} + 1);
}

std::string PluginDescription::getOutputName(int index) const {
    return "Out" + std::to_string(std::int64_t{index} + 1);
}

std::vector<PluginDescription::VuMeterDefinition> PluginDescription::getVuMeters() const {
    std::vector<VuMeterDefinition> meters;
    for (const mvnjson::value& meter : getValue("vuMeters").asArray())
        meters.push_back({meter.getString("name"), meter.getString("target"), meter.getInt("channel")});
    return meters;
}

int PluginDescription::getStrictInt32(std::string_view key, int fallback) const {
    const mvnjson::value& member = getValue(key);
    return member.isInteger() ? member.asInt() : fallback;
}

} // namespace Fendrel
