// Threads, libraries and the command line of the running process. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace Fendrel {

/// Asks the system to let the calling thread keep pace with the audio thread. It may refuse.
bool raiseCurrentThreadPriority();

/// The arguments of a program without its name. Windows hands them to `main` in a lossy code page.
std::vector<std::string> programArguments(int argc, char** argv);

/// For a developer's eyes: the debugger's output on Windows, standard error on Linux.
void writeDebugOutput(const std::string& text);

/// Empty when the variable is not set.
std::string environmentVariable(const std::string& name);

/// A loaded shared library.
class DynamicLibrary {
public:
    /// Throws std::runtime_error with the system's reason when it cannot be loaded.
    explicit DynamicLibrary(const std::string& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    /// Null when the library exports no such function.
    template <typename Function>
    Function* find(const char* name) const {
        return reinterpret_cast<Function*>(findSymbol(name));
    }

private:
    void* findSymbol(const char* name) const;

    void* handle = nullptr;
};

} // namespace Fendrel
