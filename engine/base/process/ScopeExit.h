// Work that has to happen however a scope is left.
#pragma once

#include <utility>

namespace Fendrel {

/// For destructors, which an exception must not leave.
template <typename Work>
void callQuietly(Work&& work) noexcept {
    try {
        work();
    } catch (...) {
    }
}

/// Runs `work` when it ends, and drops its exceptions.
template <typename Work>
class ScopeExit {
public:
    explicit ScopeExit(Work exitWork) : work(std::move(exitWork)) {}
    ~ScopeExit() { callQuietly(work); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Work work;
};

/// Gives a variable a value for as long as the result lives, and then the one that it had.
template <typename Variable, typename T>
[[nodiscard]] auto setForScope(Variable& variable, T value) {
    const T previous = variable;
    variable = value;
    return ScopeExit([&variable, previous] { variable = previous; });
}

} // namespace Fendrel
