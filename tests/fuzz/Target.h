// The two entry points of a fuzz target, which libFuzzer or the replay program calls on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

/// Sets up what every input shares. Each target defines it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
/// Hands one input to the parser. It answers 0, and aborts when the parser breaks a promise of its interface.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace Fuzz {

/// Ends the run as a finding, so that the input is kept.
[[noreturn]] inline void fail(const char* broken) {
    std::fprintf(stderr, "broken promise: %s\n", broken);
    std::abort();
}

inline void expect(bool holds, const char* promise) {
    if (!holds)
        fail(promise);
}

} // namespace Fuzz
