// The loaded product of one plug-in instance: its bodies of content, options, tempo divisions and host parameters.
// It belongs to the GUI thread. Options and divisions do not change after loading, so any thread may read them.
#pragma once

#include "engine/base/events/Event.h"
#include "engine/base/music/TempoSyncDivisions.h"
#include "engine/project/ProjectOptions.h"
#include "engine/script/Scriptable.h"

#include <memory>
#include <string>
#include <vector>

namespace Fendrel {
class Configuration;
class PluginDescription;
} // namespace Fendrel

namespace Mvn {

class FileSystem;
class MvnExpansion;
class ParametersDefinition;
class PluginEvents;

/// Answers whether this build has every module type of a "panelVersions" object, in that panel version or a later one.
using PanelVersionCheck = bool (*)(const mvnjson::value& panelVersions);

class MvnProject : public mvnbind::Scriptable {
public:
    using ParametersDefinition = Mvn::ParametersDefinition;

    /// The hub may be null. Without a check, the project knows no module types.
    explicit MvnProject(PluginEvents* hub, PanelVersionCheck check = nullptr);
    ~MvnProject();

    /// Opens the main content at `path`, the user content and the expansions, and reads the options. It stops after
    /// the user content when that is missing or the plug-in description has no "vstid".
    void loadProject(const std::string& path);

    PluginEvents* getEvents() const { return events; }
    /// These two are the plug-in object's, and null when the project has none.
    const Fendrel::PluginDescription* getPluginDescription() const;
    Fendrel::Configuration* getConfiguration() const;
    /// The plug-in description, or else one that has every property at its default.
    const Fendrel::PluginDescription& getDescriptionOrDefaults() const;

    const ProjectOptions& getOptions() const { return options; }
    const ProjectTempoSyncDivisionsManagers& getTempoDivisions() const { return tempoDivisions; }
    ParametersDefinition& getParametersDefinition() const { return *parametersDefinition; }

    /// The settings that the product lays over those of every module of this type; a null value when there are none.
    const mvnjson::value& getOverrideSettings(std::string_view typeId) const;
    std::string getUpdateServer() const;
    bool canPlayPanelVersions(const mvnjson::value& panelVersions) const;

    // Expansions. Index 0 is the main content; the user content is not in the list. What is not found is null.

    int getNumExpansions() const { return static_cast<int>(expansions.size()); }
    MvnExpansion* getExpansion(int index) const;
    FileSystem* getMainFileSystem() const;
    MvnExpansion* findExpansion(std::string_view id) const;
    /// As `findExpansion`, but "HOME" is the user content.
    MvnExpansion* getExpansionById(std::string_view id) const;

    /// The expansion that a path such as "<HOME>/presets/a.mvnp" names; the prefix is cut off `path`. The main content
    /// stands in when there is no prefix or no such expansion.
    MvnExpansion* findExpansionForPath(std::string& path) const;
    /// The same among the listed expansions alone, and null for a prefix that names none of them.
    MvnExpansion* findExpansionOfPath(std::string& path) const;

    /// Appends the content at `path`. With a `vstid`, only when it opens and was made for that product.
    MvnExpansion* addExpansion(const std::string& path, const std::string& vstid);

    // User content.

    const std::string& getUserContentPath() const { return userContentPath; }
    MvnExpansion* getUserExpansion() const { return userContent.get(); }
    FileSystem* getUserFileSystem() const;
    int getNumUserInstruments() const;
    /// Empty for an index out of range.
    std::string getUserInstrument(int index) const;
    void reloadUserInstruments();

    void firePresetsChanged();

    /// Fired after a list of presets was rebuilt because of a save or a reload.
    mvnevents::Event<> presetsChanged;

private:
    bool openUserContent(const Fendrel::PluginDescription& description);
    void addExpansionArchives(const Fendrel::PluginDescription& description);
    void addExtraExpansionFolders(const Fendrel::PluginDescription& description);
    void readOptions(const Fendrel::PluginDescription& description);

    PluginEvents* events = nullptr;
    PanelVersionCheck panelVersionCheck = nullptr;
    std::string projectPath;
    std::string userContentPath;
    std::vector<std::unique_ptr<MvnExpansion>> expansions;
    std::unique_ptr<MvnExpansion> userContent;
    std::unique_ptr<ParametersDefinition> parametersDefinition;
    ProjectTempoSyncDivisionsManagers tempoDivisions;
    ProjectOptions options;
};

} // namespace Mvn
