#include "engine/project/description/MorvanePluginDescription.h"

#include "engine/project/file-systems/DiskFiles.h"
#include "engine/project/file-systems/FileSystem.h"
#include "platform/os/Messages.h"

namespace Mvn {
namespace {

constexpr char kFileName[] = "pluginDescription.json";
constexpr char kOverlayName[] = "pluginDescription.json.win";
constexpr char kEmptyOrMissing[] = ": empty or missing";

bool refuse(const std::string& text) {
    Fendrel::showMessage("Morvane Engine", text);
    return false;
}

} // namespace

bool MorvanePluginDescription::load(const std::string& contentPath) {
    setState(mvnjson::value(mvnjson::Kind::Object));
    if (pathKind(contentPath) == PathKind::Missing)
        return refuse("Folder " + absolutePath(contentPath) + " is missing");

    const std::unique_ptr<FileSystem> content = FileSystem::createFollowingLinks(contentPath);
    return content ? loadFromFileSystem(*content) : refuse(contentPath + kEmptyOrMissing);
}

bool MorvanePluginDescription::loadFromFileSystem(FileSystem& content) {
    const std::string text = content.readFile(kFileName);
    if (text.empty())
        return refuse(std::string(kFileName) + kEmptyOrMissing);
    setState(text);
    overlay(JsonPluginDescription(content.readFile(kOverlayName)));
    return true;
}

} // namespace Mvn
