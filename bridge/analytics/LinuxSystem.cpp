#include "bridge/analytics/System.h"

#include <dlfcn.h>
#include <juce_core/juce_core.h>

namespace Analytics {

std::string systemName() {
    return "Linux";
}

std::string systemVersion() {
    return juce::File("/proc/sys/kernel/osrelease").loadFileAsString().trim().toStdString();
}

bool systemCanMakeRequests() {
    // It stays for good: its TLS libraries leak each time that they are unloaded.
    static const bool isLoaded = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL) != nullptr;
    return isLoaded;
}

} // namespace Analytics
