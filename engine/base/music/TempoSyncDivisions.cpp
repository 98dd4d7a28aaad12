/*
 * Maps a control value to a tempo-synced division and back. A division's ratio is the reciprocal
 * of its length in beats, and a value picks one by its position in a manager's list. The project
 * object holds the full table, the default table and the labels, which are looked up by ratio;
 * managers ask it for names and for the flip options that decide which end of the list a value
 * counts from.
 */
#include "engine/base/music/TempoSyncDivisions.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/text/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Mvn {
namespace {

/// Lengths in beats.
constexpr std::string_view kBuiltInLabels[] = {
    "8",    "7 3/4", "7 2/3", "7 1/2", "7 1/3", "7 1/4", "7",    "6 3/4", "6 2/3", "6 1/2", "6 1/3", "6 1/4",
    "6",    "5 3/4", "5 2/3", "5 1/2", "5 1/3", "5 1/4", "5",    "4 3/4", "4 2/3", "4 1/2", "4 1/3", "4 1/4",
    "4",    "3 3/4", "3 2/3", "3 1/2", "3 1/3", "3 1/4", "3",    "2 3/4", "2 2/3", "2 1/2", "2 1/3", "2 1/4",
    "2",    "1 3/4", "1 2/3", "1 1/2", "1 1/3", "1 1/4", "1",    "31/32", "23/24", "15/16", "11/12", "29/32",
    "7/8",  "27/32", "10/12", "13/16", "19/24", "25/32", "3/4",  "23/32", "17/24", "11/16", "2/3",   "21/32",
    "5/8",  "19/32", "7/12",  "9/16",  "13/24", "17/32", "1/2",  "15/32", "11/24", "7/16",  "5/12",  "13/32",
    "3/8",  "11/32", "1/3",   "5/16",  "7/24",  "9/32",  "1/4",  "7/32",  "5/24",  "1/5",   "3/16",  "1/6",
    "5/32", "1/8",   "3/32",  "1/12",  "1/16",  "1/24",  "1/32", "1/48",  "1/64",  "1/96",  "1/128",
};
constexpr std::string_view kOffLabel = "OFF";

constexpr std::string_view kBuiltInDefaults[] = {
    "8", "6",   "5",   "4",   "3 1/2", "3",   "2 1/2", "2",   "1 3/4", "1 2/3", "1 1/2", "1 1/3", "1 1/4",
    "1", "3/4", "2/3", "1/2", "1/3",   "1/4", "1/5",   "1/6", "1/8",   "1/12",  "1/16",  "1/24",  "1/32",
};

/// The value of a whole number, a fraction, or both with a space between them.
double beatsOf(std::string_view label) {
    const Fendrel::NumberPrefix first = Fendrel::parseNumberPrefix(label);
    if (first.length == label.size())
        return first.value;
    // Skips the one separating character and reads on. "7 3/4" gives 7 plus the value of "3/4",
    // which is 3 / 4, so 7.75.
    const double rest = beatsOf(label.substr(first.length + 1));
    return label[first.length] == '/' ? first.value / rest : first.value + rest;
}

/// Both it and its reciprocal are finite and above 0.
bool isUsableRatio(float ratio) {
    // Also turns away NaN, infinity and subnormal numbers: the reciprocal of 1e-39 would overflow
    // a float.
    return ratio > 0.0f && std::isnormal(ratio);
}

TempoSyncDivision makeDivision(float ratio) {
    if (ratio == TempoSyncDivision::kOffRatio || !isUsableRatio(ratio))
        return {};
    return {.ratio = ratio, .length = 1.0f / ratio};
}

/// One element of a project's state.
struct Entry {
    // The positions must match the order in which getState writes them.
    explicit Entry(const mvnjson::value& json)
        : ratio(json.at(0).asFloat()), isDefault(json.at(1).asBool()), label(json.at(2).asString()) {}

    float ratio = 0.0f;
    bool isDefault = false;
    std::string label;
};

} // namespace

// Sorting by ratio puts long divisions before short ones, and select relies on that order for a
// steady sweep.
void TempoSyncDivisionsManager::addDivision(float ratio) {
    divisions.push_back(makeDivision(ratio));
    std::ranges::sort(divisions, {}, &TempoSyncDivision::ratio);
}

bool TempoSyncDivisionsManager::hasDivision(float ratio) const {
    return std::ranges::find(divisions, ratio, &TempoSyncDivision::ratio) != divisions.end();
}

bool TempoSyncDivisionsManager::setFromJson(const mvnjson::value& ratios) {
    if (!ratios.isArray())
        return false;
    divisions.clear();
    // Keeps the order of the array. An element that is no number becomes the off division, so
    // positions don't shift.
    for (const mvnjson::value& ratio : ratios.asArray())
        divisions.push_back(makeDivision(ratio.isNumber() ? ratio.asFloat() : TempoSyncDivision::kOffRatio));
    return true;
}

void TempoSyncDivisionsManager::appendRatiosToJson(mvnjson::value& ratios) const {
    mvnjson::array& elements = ratios.editArray();
    for (const TempoSyncDivision& division : divisions)
        elements.emplace_back(division.ratio);
}

float TempoSyncDivisionsManager::getDivisionLength(const Project& project, float value) const {
    return select(project, value).length;
}

std::string TempoSyncDivisionsManager::getDivisionName(const Project& project, float value) const {
    return project.getDivisionLabel(select(project, value));
}

// At tempo 120 the division "1/2" has ratio 2 and gives 120 / 60 * 2 = 4 cycles per second.
float TempoSyncDivisionsManager::getDivisionRate(const Project& project, float tempo, float value) const {
    return tempo * (1.0f / 60.0f) * select(project, value).ratio;
}

float TempoSyncDivisionsManager::getDivisionTime(const Project& project, float inverseTempo, float value) const {
    return select(project, project.flipsDelays() ? 1.0f - value : value).length * 60.0f * inverseTempo;
}

// The inverse of select. Of five divisions the second is at 1 / 4, so its value is 0.75 without
// the flip. An unknown name gives 0, which is also the value of a real entry.
float TempoSyncDivisionsManager::getValueForName(const Project& project, std::string_view label) const {
    for (std::size_t i = 0; i < divisions.size(); ++i) {
        if (project.getDivisionLabel(divisions[i]) != label)
            continue;
        // A single division would otherwise divide 0 by 0.
        const float position = i == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(divisions.size() - 1);
        return project.flipsTimes() ? position : 1.0f - position;
    }
    return 0.0f;
}

// Without the flip, 0 picks the last division and 1 the first. With five divisions, 0.7 gives
// position 0.3, then 4 * 0.3 = 1.2, so index 1. Values outside 0..1 end at the nearest entry.
TempoSyncDivision TempoSyncDivisionsManager::select(const Project& project, float value) const {
    if (divisions.empty())
        return {};
    const float position = project.flipsTimes() ? value : 1.0f - value;
    return Fendrel::Dsp::clampedEntry(divisions, std::nearbyint(static_cast<float>(divisions.size() - 1) * position));
}

ProjectTempoSyncDivisionsManagers::ProjectTempoSyncDivisionsManagers() {
    for (const std::string_view label : kBuiltInLabels) {
        // Compared as text, so a default must be spelled just as in the full list.
        const bool isDefault = std::ranges::count(kBuiltInDefaults, label) > 0;
        add(static_cast<float>(1.0 / beatsOf(label)), isDefault, std::string(label));
    }
    add(TempoSyncDivision::kOffRatio, false, std::string(kOffLabel));
}

const std::string& ProjectTempoSyncDivisionsManagers::getDivisionLabel(const TempoSyncDivision& division) const {
    // Static, so that the reference returned for an unknown ratio stays valid.
    static const std::string none;
    const auto found = labels.find(division.ratio);
    return found == labels.end() ? none : found->second;
}

void ProjectTempoSyncDivisionsManagers::setFlipOptions(bool times, bool delays) {
    flipTimes = times;
    flipDelays = delays;
}

void ProjectTempoSyncDivisionsManagers::getState(mvnjson::value& out) {
    mvnjson::array entries;
    for (const TempoSyncDivision& division : fullTable.getDivisions())
        entries.emplace_back(
            mvnjson::array{division.ratio, defaultTable.hasDivision(division.ratio), getDivisionLabel(division)});
    out = std::move(entries);
}

bool ProjectTempoSyncDivisionsManagers::setState(const mvnjson::value& state) {
    std::vector<Entry> entries(state.asArray().begin(), state.asArray().end());
    std::erase_if(entries, [](const Entry& entry) { return !isUsableRatio(entry.ratio); });
    // Checked before the tables are touched, so a refused state leaves them as they were. An empty
    // list is refused too, since it has no default.
    if (std::ranges::none_of(entries, &Entry::isDefault))
        return false;

    fullTable = {};
    defaultTable = {};
    for (Entry& entry : entries)
        add(entry.ratio, entry.isDefault, std::move(entry.label));
    return true;
}

// The tables and the labels get the same float, which lets the lookups compare ratios exactly. A
// ratio added again takes the newer label.
void ProjectTempoSyncDivisionsManagers::add(float ratio, bool isDefault, std::string label) {
    fullTable.addDivision(ratio);
    if (isDefault)
        defaultTable.addDivision(ratio);
    labels[ratio] = std::move(label);
}

} // namespace Mvn
