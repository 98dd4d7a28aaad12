#include "bridge/analytics/System.h"

#include <juce_core/juce_core.h>

namespace Analytics {

std::string systemName() {
    return "Linux";
}

std::string systemVersion() {
    return juce::File("/proc/sys/kernel/osrelease").loadFileAsString().trim().toStdString();
}

bool systemCanMakeRequests() {
    static juce::DynamicLibrary curl("libcurl.so.4");
    return curl.getNativeHandle() != nullptr;
}

} // namespace Analytics
