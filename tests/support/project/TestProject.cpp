#include "tests/support/project/TestProject.h"

#include "engine/base/json/Parser.h"

namespace Testing {

TestProject::TestProject(Mvn::PanelVersionCheck check) : project(&shell.events, check) {
    description.setContentFolder(folder.path());
    shell.contentFolder = folder.path();
    shell.description = &description;
}

void TestProject::writeContent(std::string_view name, std::string_view bytes) const {
    folder.write("data.mvnz/" + std::string(name), bytes);
}

void TestProject::load(std::string_view members) {
    mvnjson::value json = mvnjson::parseOrNull(members);
    // `insert` skips keys that exist, so a "name" in `members` wins over "Test".
    json.editObject().insert({{"name", "Test"}, {"vendorName", "Vendor"}, {"vstid", "TEST"}});
    description.setState(json);
    // The file must be there before `loadProject` reads the folder.
    writeContent("pluginDescription.json", json.serialize());
    project.loadProject(folder.path("data.mvnz"));
}

} // namespace Testing
