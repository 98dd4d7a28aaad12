/*
 * Answers for Windows, where the version is that of a system library's file, or zeros when it has
 * none.
 */
#include "bridge/analytics/System.h"

#include <juce_core/juce_core.h>

namespace Analytics {

std::string systemName() {
    return "Windows";
}

std::string systemVersion() {
    using juce::File;
    const juce::String version =
        File::getSpecialLocation(File::windowsSystemDirectory).getChildFile("kernel32.dll").getVersion();
    return version.isEmpty() ? "0.0.0.0" : version.toStdString();
}

bool systemCanMakeRequests() {
    return true;
}

} // namespace Analytics
