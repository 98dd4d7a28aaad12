/*
 * Holds the plug-in's properties as one JSON object, which a new state replaces whole and an
 * overlay extends key by key. The content folder is derived from those properties unless one was
 * set.
 */
#include "engine/base/description/JsonPluginDescription.h"

#include "platform/os/Files.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"

namespace Fendrel {

std::string JsonPluginDescription::getContentFolder() const {
    if (!contentFolder.empty())
        return contentFolder;
    const std::string profile = environmentVariable("ALLUSERSPROFILE");
    return joinPath(joinPath(profile.empty() ? contentRoot() : profile, getVendorName()), getName());
}

bool JsonPluginDescription::setState(const mvnjson::value& state) {
    // Refusing before the assignment keeps the earlier members and leaves `members` an object, as
    // `overlay` expects.
    if (!state.isObject())
        return false;
    members = state;
    return true;
}

void JsonPluginDescription::overlay(const JsonPluginDescription& other) {
    for (const auto& [key, member] : other.members.asObject())
        members[key] = member;
}

} // namespace Fendrel
