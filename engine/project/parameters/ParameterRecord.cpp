/*
 * Fills a parameter record from its JSON object. The mapping under "m" becomes one entry for each
 * target path; without "m" the ids under "M" are taken instead. A float member that is present but
 * not a number throws NumberExpected, which ends the reading and becomes a false result.
 */
#include "engine/project/parameters/ParameterRecord.h"

#include "engine/base/json/Value.h"

#include <algorithm>

namespace Mvn {
namespace {

using mvnjson::value;

constexpr int64_t kSwitchBit = 1;

struct NumberExpected {};

// Only a missing member gets the fallback; one of another type rejects the whole record.
float requireFloat(const value& json, std::string_view key, float fallback) {
    const value* member = json.find(key);
    if (member != nullptr && !member->isNumeric())
        throw NumberExpected{};
    return json.getFloat(key, fallback);
}

/// These keys count only when they are written without a decimal point.
int exactInt(const value& json, std::string_view key, int fallback) {
    return json.get(key).isInteger() ? json.getInt(key) : fallback;
}

std::vector<std::string> textsOf(const mvnjson::array& elements) {
    std::vector<std::string> texts;
    for (const value& element : elements)
        texts.push_back(element.asString());
    return texts;
}

/// Adds one entry for each path of "t".
void readEntries(const value& json, std::vector<MappingEntry>& entries) {
    const value& target = json.get("t");
    // "t" may be one path or a list of them, and the entries of a list share all other values.
    const auto paths = target.isString() ? std::vector{target.asString()} : textsOf(target.asArray());
    for (const std::string& path : paths) {
        MappingEntry entry{.target = ModuleTarget(path),
                           .parameter = exactInt(json, "p", 0),
                           .linkIndex = exactInt(json, "ml", -1),
                           .outputLow = requireFloat(json, "l", 0.0f),
                           .outputHigh = requireFloat(json, "h", 1.0f),
                           .inputLow = requireFloat(json, "x1", 0.0f),
                           .inputHigh = requireFloat(json, "x2", 1.0f)};
        // An input range of 0.25 to 0.75 gives 1 / 0.5 = 2. For an empty range the default of 1
        // stays, which avoids a division by zero.
        if (entry.inputLow != entry.inputHigh)
            entry.inverseInputWidth = 1.0f / (entry.inputHigh - entry.inputLow);
        entries.push_back(entry);
    }
}

void readMapping(const value& mapping, std::vector<MappingEntry>& entries) {
    if (mapping.isObject())
        readEntries(mapping, entries);
    for (const value& element : mapping.asArray()) {
        // An element without "t" still adds an entry, whose empty path finds no module.
        if (element.contains("t"))
            readEntries(element, entries);
        else
            entries.emplace_back();
    }
}

std::vector<std::string> readValueTexts(const value& json) {
    if (json.get("cd").isArray()) {
        const mvnjson::array& texts = json.getArray("cd");
        // One element that is not a string empties the whole list, and "sd0" and "sd1" are not
        // tried then.
        return std::ranges::all_of(texts, &value::isString) ? textsOf(texts) : std::vector<std::string>();
    }
    if (json.contains("sd0") && json.contains("sd1"))
        return {json.getString("sd0"), json.getString("sd1")};
    return {};
}

} // namespace

// Lists are appended to and a failure leaves the fields read so far, so call this on a fresh
// record and drop it when the result is false.
bool ParameterRecord::read(const value& json) try {
    id = json.getString("id");
    name = json.getString("n");

    if (json.contains("m"))
        readMapping(json.get("m"), entries);
    else
        drivenIds = textsOf(json.getArray("M"));
    // Has to follow the reading of "M": unless the member says otherwise, a parameter that drives
    // others may modify them.
    canModifyOtherParams = json.getBool("canModifyOtherParams", !drivenIds.empty());

    hidden = json.getBool("hidden");
    // An empty text yields the terminating null character, so indexing is valid without a length
    // test.
    submenuDelimiter = json.getString("submenuDelimiter").c_str()[0];
    // Needed first by the two fields that depend on it: only a switch can be a trigger, and a
    // switch without "st" has 2 steps instead of -1.
    isSwitch = (json.getInt64("fl") & kSwitchBit) != 0;
    isTrigger = isSwitch && json.getBool("tr");
    unit = json.getString("u");
    randomizeGroup = json.getString("r");
    groupIndex = json.get("pg").isInteger() ? json.getInt64("pg") : -1;
    defaultValue = requireFloat(json, "d", -1.0f);
    displayModule = ModuleTarget(json.getString("du"));
    displayParameter = exactInt(json, "dp", 0);
    stepCount = exactInt(json, "st", isSwitch ? 2 : -1);
    for (const value& index : json.getArray("pa"))
        reapplyIndices.push_back(index.asInt(-1));
    valueTexts = readValueTexts(json);
    return true;
} catch (const NumberExpected&) {
    return false;
}

} // namespace Mvn
