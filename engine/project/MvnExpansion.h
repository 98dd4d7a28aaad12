// One body of content: the main archive, an expansion, or the user's folder, with the lists of what it offers.
// GUI thread only.
#pragma once

#include "engine/base/events/DataSource.h"
#include "engine/base/json/Serializable.h"
#include "engine/script/Scriptable.h"

namespace Mvn {

class FileSystem;
class MvnProject;

/// The id of the user content.
inline constexpr std::string_view kUserExpansionId = "HOME";

class MvnExpansion : public mvnbind::Scriptable {
public:
    class ContentDescription : public Fendrel::Serializable {
    public:
        explicit ContentDescription(const MvnProject& owner) : project(owner) {}

        void getState(mvnjson::value& out) override;
        bool setState(const mvnjson::value& state) override;
        using Serializable::setState;

        /// Decides `playable` when the document has a "panelVersions" object.
        void readPanelVersions(const mvnjson::value& document);

        std::string id;
        std::string name;
        std::string vendor;
        std::string vstid;
        /// This build has every panel that the content needs.
        bool playable = true;
        bool hidden = false;

    private:
        const MvnProject& project;
    };

    /// Opens the folder, zip file or packed archive at `rootPath`, and reads its description and its list of presets.
    MvnExpansion(MvnProject& owner, std::string rootPath);
    ~MvnExpansion();

    MvnProject& getProject() const { return project; }
    const std::string& getPath() const { return path; }
    const ContentDescription& getDescription() const { return description; }
    /// Null when the root did not open. Once there is one, it is the same object for good.
    FileSystem* getFileSystem() const { return fileSystem.get(); }
    /// Empty when the file or the file system is missing.
    std::string readFile(const std::string& name) const;

    // The lists hold paths relative to their folders, in ascending byte order.

    const std::vector<std::string>& getPresets() const { return presets; }
    /// Empty until its data source is asked or `refresh` names it.
    const std::vector<std::string>& getMultisamples() const { return multisamples.names; }
    Fendrel::IAbstractTextDataSource& getMultiSamplesSource() { return multisamples; }
    Fendrel::IAbstractTextDataSource& getSamplesSource() { return samples; }

    /// Looks at the root again and rebuilds the chosen lists.
    void refresh(bool listPresets, bool listMultisamples, bool listSamples);

    /// Writes "presets/" + `name` + ".mvnp". A failure is reported in a message box.
    bool savePreset(const std::string& name, const std::string& content, bool askOverwrite);

    /// `samplePath` when that is a file, else the same below "samples/".
    std::string resolveSamplePath(const std::string& samplePath) const;

private:
    /// The files of one folder, listed when they are first asked for.
    class FileList : public Fendrel::IAbstractTextDataSource {
    public:
        FileList(MvnExpansion& owner, const char* folderName, const char* fileExtension)
            : expansion(owner), folder(folderName), extension(fileExtension) {}

        int getNumItems() override;
        /// Throws `std::out_of_range` for an index outside the list.
        const std::string& getItemText(int index) override;
        void rebuild();

        std::vector<std::string> names;

    private:
        void buildOnce();

        MvnExpansion& expansion;
        const char* folder = "";
        const char* extension = "";
        bool isListed = false;
    };

    void reopen();
    std::vector<std::string> listFiles(const char* folder, const char* extension) const;
    void describeUserContent();
    void readDescription();

    MvnProject& project;
    std::string path;
    ContentDescription description{project};
    std::unique_ptr<FileSystem> fileSystem;
    std::vector<std::string> presets;
    FileList multisamples{*this, "multisamples", "mvnm"};
    FileList samples{*this, "samples", "mvns"};
};

} // namespace Mvn
