// What the usage reports need of each operating system. Any thread.
#pragma once

#include <string>

namespace Analytics {

std::string systemName();
std::string systemVersion();

/// Whether the library is there that JUCE makes its requests with.
bool systemCanMakeRequests();

} // namespace Analytics
