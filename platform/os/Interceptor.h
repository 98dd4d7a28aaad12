// A replaceable function that any thread may set or fetch: the seam at which tests stand in for the desktop.
#pragma once

#include <mutex>
#include <utility>

namespace Fendrel {

template <typename Function>
class Interceptor {
public:
    Function exchange(Function next) {
        const std::scoped_lock lock(mutex);
        return std::exchange(function, std::move(next));
    }

    /// A copy, so that the call is made without the lock.
    Function get() {
        const std::scoped_lock lock(mutex);
        return function;
    }

private:
    std::mutex mutex;
    Function function{};
};

} // namespace Fendrel
