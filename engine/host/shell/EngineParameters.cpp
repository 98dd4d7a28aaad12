/*
 * Loads the parameter list from the content and answers questions about it by index. The
 * constructor goes from path to content to text and hands the text to the parser; a step that
 * yields nothing is reported and ends the loading. Lookups share one range check, so an index
 * outside the list gives an empty name or false.
 */
#include "engine/host/shell/EngineParameters.h"

#include "engine/base/json/Parser.h"
#include "engine/project/file-systems/DiskFiles.h"
#include "engine/project/file-systems/FileSystem.h"
#include "engine/project/parameters/JsonParametersDescription.h"
#include "platform/os/Messages.h"

namespace Fendrel {

const MorvaneParametersDescription::Entry* MorvaneParametersDescription::findEntry(int index) const {
    return index >= 0 && index < getNumParameters() ? &entries[index] : nullptr;
}

std::string MorvaneParametersDescription::getParameterName(int index) const {
    const Entry* entry = findEntry(index);
    return entry != nullptr ? entry->name : std::string();
}

bool MorvaneParametersDescription::canBeAutomated(int index) const {
    const Entry* entry = findEntry(index);
    return entry != nullptr && entry->automatable;
}

bool MorvaneParametersDescription::hasFlag(int index, int flag) const {
    const Entry* entry = findEntry(index);
    // The index operator of a bitset does not check its range, so the flag is tested first.
    return entry != nullptr && flag >= 0 && flag <= kIsSwitch && entry->flags[flag];
}

} // namespace Fendrel

namespace Mvn {
namespace {

EngineParameters::Entry readEntry(const mvnjson::value& record) {
    using enum EngineParameters::Flag;
    EngineParameters::Entry entry;

    // The file has the switch in its lowest bit, and the other flags above it.
    const auto bits = static_cast<std::uint64_t>(record.getInt64("fl"));
    // The shift assigns all flags at once, so the switch must be set after it. A value of 5,
    // binary 101, sets the switch from its lowest bit and flag 1 from its highest.
    entry.flags = bits >> 1;
    entry.flags[kIsSwitch] = (bits & 1) != 0;

    // Without its flag, a group of fields is not read and keeps the defaults of the entry, such as
    // a maximum of 100.
    if (entry.flags[kUsesIntegerRange]) {
        record.read("mi1", entry.integerMinimum);
        record.read("mi2", entry.integerMaximum);
    }
    if (entry.flags[kUsesFloatSteps]) {
        record.read("sf1", entry.floatStep);
        record.read("sf2", entry.smallFloatStep);
        record.read("sf3", entry.largeFloatStep);
    }
    if (entry.flags[kUsesIntegerSteps]) {
        record.read("si1", entry.integerStep);
        record.read("si2", entry.largeIntegerStep);
    }
    // Left empty unless both the flag and the field are there, which keeps "no display index"
    // apart from index 0.
    if (entry.flags[kUsesDisplayIndex] && record.contains("di"))
        entry.displayIndex = static_cast<std::int16_t>(record.getInt("di"));

    record.read("cba", entry.automatable);
    record.read("n", entry.name);
    record.read("sn", entry.shortName);
    return entry;
}

void report(const std::string& text) {
    Fendrel::showMessage("Morvane Engine", text);
}

} // namespace

EngineParameters::EngineParameters(const std::string& contentPath) {
    // A path that does not exist gets its own message, apart from one that exists but cannot be
    // opened as content.
    if (pathKind(contentPath) == PathKind::Missing) {
        report("File " + contentPath + " is missing");
        return;
    }
    const auto content = FileSystem::createFollowingLinks(contentPath);
    if (!content) {
        report(contentPath + ": empty or missing");
        return;
    }
    const std::string text = content->readFile("parameters.json");
    if (text.empty())
        report("parameters.json in " + contentPath + ": empty or missing");
    else
        parse(text);
}

std::string EngineParameters::parse(std::string_view text) {
    mvnjson::value root;
    std::string error = mvnjson::parse(root, text);
    // A second call replaces the list and does not add to it. Without a parameter list in the
    // text, it stays empty.
    entries.clear();
    if (const mvnjson::value* list = Fendrel::findParameterList(root)) {
        // A record's place in the file becomes the parameter's index.
        for (const mvnjson::value& record : list->asArray())
            entries.push_back(readEntry(record));
    }
    return error;
}

} // namespace Mvn
