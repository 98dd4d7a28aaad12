/*
 * Asks the dynamic loader about libraries and redirects the data folder through the environment.
 */
#include "tests/support/product/Libraries.h"

#include <cstdlib>
#include <dlfcn.h>

namespace Testing {

bool isLibraryLoaded(const std::string& path) {
    // RTLD_NOLOAD loads nothing, but success adds a reference, which `dlclose` returns.
    void* const handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    return handle != nullptr && dlclose(handle) == 0;
}

void moveContentRoot(const std::string& folder) {
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

} // namespace Testing
