#include "tests/support/bridge/LockCounter.h"

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>

namespace {

using LockCall = int (*)(pthread_mutex_t*);

// In the program itself, so the first use on a thread allocates nothing and locks nothing.
thread_local int locksTaken = 0;
std::atomic<LockCall> systemLock = nullptr;

} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    ++locksTaken;
    LockCall lock = systemLock.load(std::memory_order_acquire);
    if (lock == nullptr) {
        lock = reinterpret_cast<LockCall>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        systemLock.store(lock, std::memory_order_release);
    }
    return lock(mutex);
}

namespace Testing {

int countLocksOfThisThread() {
    return locksTaken;
}

} // namespace Testing
