/*
 * Gives the process, thread and library functions their Linux form as thin calls to libc, pthreads
 * and the dynamic loader; a DynamicLibrary holds one loader handle from constructor to destructor.
 */
#include "platform/os/Process.h"

#include "platform/os/Native.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <stdexcept>
#include <unistd.h>

namespace Fendrel {

unsigned Native::processId() {
    return static_cast<unsigned>(getpid());
}

// dladdr finds the library's file by the address of a variable inside it. RTLD_NOLOAD then only
// reaches the copy that is already loaded, and RTLD_NODELETE marks it to stay.
void Native::keepLibraryLoaded() {
    static const char landmark = 0;
    if (Dl_info library{}; dladdr(&landmark, &library) != 0)
        dlopen(library.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

bool raiseCurrentThreadPriority() {
    // The lowest real-time priority: above every ordinary thread, below the host's audio thread.
    sched_param parameters{};
    parameters.sched_priority = sched_get_priority_min(SCHED_RR);
    return pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) == 0;
}

std::vector<std::string> programArguments(int argc, char** argv) {
    // With an argc of 0, argv + 1 would lie past argv + argc.
    return argc > 0 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void writeDebugOutput(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

std::string environmentVariable(const std::string& name) {
    const char* const value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
}

DynamicLibrary::DynamicLibrary(const std::string& path) {
    // A bare name would be looked up in the system's library folders.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A constructor that throws runs no destructor, so dlclose never gets this null.
    if (handle == nullptr)
        throw std::runtime_error(dlerror());
}

DynamicLibrary::~DynamicLibrary() {
    dlclose(handle);
}

void* DynamicLibrary::findSymbol(const char* name) const {
    return dlsym(handle, name);
}

} // namespace Fendrel
