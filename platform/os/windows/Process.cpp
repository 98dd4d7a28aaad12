/*
 * Gives the process, thread and library functions their Windows form. Texts are converted between
 * UTF-8 and UTF-16 where a wide function is called, and a DynamicLibrary holds one module handle
 * from constructor to destructor.
 */
#include "platform/os/Process.h"

#include "platform/os/Native.h"
#include "platform/os/Paths.h"
#include "platform/os/windows/WideText.h"

#include <stdexcept>
#include <windows.h>

namespace Fendrel {

unsigned Native::processId() {
    return GetCurrentProcessId();
}

void Native::keepLibraryLoaded() {
    static const wchar_t landmark = 0;
    HMODULE library = nullptr;
    // FROM_ADDRESS finds the module by the address of a variable inside it, and PIN keeps it
    // loaded until the process ends, however often FreeLibrary is called.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN, &landmark, &library);
}

bool raiseCurrentThreadPriority() {
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST) != 0;
}

std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(fromWide(wide[i]));
    // One block holds both the pointers and the texts, so this single call frees them all, once
    // the UTF-8 copies are made.
    LocalFree(wide);
    return arguments;
}

void writeDebugOutput(const std::string& text) {
    OutputDebugStringW(toWide(text).c_str());
}

std::string environmentVariable(const std::string& name) {
    const wchar_t* const value = _wgetenv(toWide(name).c_str());
    return value != nullptr ? fromWide(value) : "";
}

DynamicLibrary::DynamicLibrary(const std::string& path) {
    // An absolute path, so that the file is not searched for and its own folder serves its dependencies.
    const std::filesystem::path file = std::filesystem::absolute(toPath(path)).make_preferred();
    handle = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle == nullptr) {
        // Read first, since building the message could change the thread's last error.
        const DWORD error = GetLastError();
        throw std::runtime_error(path + ": " + std::system_category().message(static_cast<int>(error)));
    }
}

DynamicLibrary::~DynamicLibrary() {
    FreeLibrary(static_cast<HMODULE>(handle));
}

void* DynamicLibrary::findSymbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

} // namespace Fendrel
