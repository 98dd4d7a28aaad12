// What the tests of the shipped library need of each system.
#pragma once

#include <string>

namespace Testing {

bool isLibraryLoaded(const std::string& path);

/// Has plug-ins look for their content below this folder, on a system that allows it.
void moveContentRoot(const std::string& folder);

} // namespace Testing
