// A project over a content folder of the test's own, under a stand-in for the plug-in object.
#pragma once

#include "engine/base/description/JsonPluginDescription.h"
#include "engine/project/MvnProject.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/shell/TestShell.h"

namespace Testing {

/// Write the files, then call `load`. Until then the project has its default options and no content.
class TestProject {
public:
    explicit TestProject(Mvn::PanelVersionCheck check = nullptr);

    /// Writes a file of the main content. The user content is `folder` itself.
    void writeContent(std::string_view name, std::string_view bytes) const;

    /// Loads the project. `members` is a JSON object whose members are laid over a plug-in description with the name
    /// "Test", the vendor "Vendor" and the id "TEST".
    void load(std::string_view members = "{}");

    MessageLog boxes;
    TemporaryFolder folder;
    Fendrel::JsonPluginDescription description;
    TestShell shell;
    Mvn::MvnProject project;
};

} // namespace Testing
