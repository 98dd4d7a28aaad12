/*
 * Looks for a loaded module by file name alone, and leaves the content root unchanged.
 */
#include "platform/os/Paths.h"
#include "tests/support/product/Libraries.h"

#include <windows.h>

namespace Testing {

bool isLibraryLoaded(const std::string& path) {
    return GetModuleHandleW(Fendrel::toPath(path).filename().c_str()) != nullptr;
}

void moveContentRoot(const std::string&) {}

} // namespace Testing
