// Private to the binding layer: the interpreter's heap, and the way from a script's call to the native function.
#pragma once

#include "engine/script/Callable.h"
#include "engine/script/ObjectTable.h"

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace mvnbind::detail {

/// A native function that scripts can call.
struct Member {
    enum class Kind { kFunction, kMethod, kConstructor };

    Kind kind = Kind::kFunction;
    /// The class of a method's `this`.
    const std::type_info* selfType = nullptr;
    Callable callable;
};

class Interpreter {
public:
    explicit Interpreter(Context& owner);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    /// The thread of the heap that runs at the moment, which is not the first one inside a coroutine. Null when the
    /// heap could not be created.
    duk_context* duk() const { return runningThread; }
    ObjectTable& objects() { return objectTable; }

    /// Pushes a new script function that calls `member`.
    void pushFunction(const Member& member);

    void guardClass(const std::type_info& type, std::recursive_mutex& mutex) { guards.push_back({&type, &mutex}); }

private:
    struct Guard {
        const std::type_info* type = nullptr;
        std::recursive_mutex* mutex = nullptr;
    };

    struct StackPlace {
        std::thread::id thread;
        std::uintptr_t address = 0;
    };

    static duk_ret_t dispatch(duk_context* duk);
    duk_ret_t callMember(const Member& member);
    const Binding* findThis();
    void* findSelf(const std::type_info& type);
    /// Empty when `this` is of no guarded class.
    std::unique_lock<std::recursive_mutex> lockSelf();

    duk_context* runningThread = nullptr;
    /// How many native functions are running, one inside the other.
    int nativeDepth = 0;
    /// Of no thread while no native call runs.
    StackPlace outermostCall;
    ObjectTable objectTable;
    /// A script function holds its index in this list as its "magic" number.
    std::deque<Member> members;
    std::vector<Guard> guards;
};

} // namespace mvnbind::detail
