// The musical divisions among which a tempo-synced parameter chooses. Lookups are safe on any thread and, names aside,
// do not allocate; a table is changed only while nobody looks it up.
#pragma once

#include "engine/base/json/Serializable.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Mvn {

class ProjectTempoSyncDivisionsManagers;

struct TempoSyncDivision {
    /// The ratio of the division that takes no time at all.
    static constexpr float kOffRatio = 1e14f;

    /// Repetitions per beat.
    float ratio = kOffRatio;
    /// In beats.
    float length = 0.0f;
};

/// One table. A value from 0 to 1 selects a division, by default from the last to the first; `project` has the labels
/// and the options that turn this round. Values outside the range select its ends, and an empty table answers OFF.
class TempoSyncDivisionsManager {
public:
    using Project = ProjectTempoSyncDivisionsManagers;

    /// Adds a division and sorts the table from the longest to the shortest.
    void addDivision(float ratio);
    bool hasDivision(float ratio) const;
    std::span<const TempoSyncDivision> getDivisions() const { return divisions; }

    /// Reads an array of ratios in its own order. An element that is no number above 0 is OFF. False, with nothing
    /// changed, for anything but an array.
    bool setFromJson(const mvnjson::value& ratios);
    void appendRatiosToJson(mvnjson::value& ratios) const;

    /// In beats.
    float getDivisionLength(const Project& project, float value) const;
    std::string getDivisionName(const Project& project, float value) const;
    /// In repetitions per second.
    float getDivisionRate(const Project& project, float tempo, float value) const;
    /// In seconds. This alone follows the option that flips delays.
    float getDivisionTime(const Project& project, float inverseTempo, float value) const;
    /// The value that selects the division with this label; 0 when there is none.
    float getValueForName(const Project& project, std::string_view label) const;

private:
    TempoSyncDivision select(const Project& project, float value) const;

    std::vector<TempoSyncDivision> divisions;
};

/// The tables of a project. Its state is an array of [ratio, in the default table, label].
class ProjectTempoSyncDivisionsManagers : public Fendrel::Serializable {
public:
    /// Starts with the built-in divisions.
    ProjectTempoSyncDivisionsManagers();

    const TempoSyncDivisionsManager& getFullTable() const { return fullTable; }
    /// What a module uses unless it has a table of its own. Never empty.
    const TempoSyncDivisionsManager& getDefaultTable() const { return defaultTable; }
    /// Empty for a ratio that has no label.
    const std::string& getDivisionLabel(const TempoSyncDivision& division) const;

    /// The project options "flipTempoSyncTimes" and "flipTempoSyncDelays".
    void setFlipOptions(bool times, bool delays);
    bool flipsTimes() const { return flipTimes; }
    bool flipsDelays() const { return flipDelays; }

    void getState(mvnjson::value& out) override;
    /// Skips entries without a ratio above 0, and keeps the labels of ratios that the state does not name. False, with
    /// nothing changed, when the default table would be empty.
    bool setState(const mvnjson::value& state) override;
    using Serializable::setState;

private:
    void add(float ratio, bool isDefault, std::string label);

    TempoSyncDivisionsManager fullTable;
    TempoSyncDivisionsManager defaultTable;
    std::map<float, std::string> labels;
    bool flipTimes = false;
    bool flipDelays = false;
};

} // namespace Mvn
