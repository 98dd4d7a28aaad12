// Private to the binding layer: the interpreter's heap, and the way from a script's call to the native function.
#pragma once

#include "engine/script/Callable.h"
#include "engine/script/Context.h"
#include "engine/script/ObjectTable.h"
#include "platform/os/Clock.h"

#include <deque>
#include <mutex>
#include <optional>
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
    /// The time of the scripts inside one entry, message boxes aside.
    struct Budget {
        Fendrel::Instant start{};
        /// The message boxes that were open when it began.
        int openBoxes = 0;
        std::chrono::nanoseconds waitedBefore{};
        bool spent = false;

        static Budget startNow();
        std::chrono::nanoseconds elapsed() const;
    };

public:
    /// One call into the heap from outside, which scripts may run in. The first one times the script time for those
    /// that it holds; so does the first one inside a message box, whose message loop can call in again.
    class Entry {
    public:
        explicit Entry(Interpreter& heap);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        /// This entry's scripts have had their time, and it is the one that times them, which reports that.
        bool isAbandoned() const;

    private:
        Interpreter& interpreter;
        bool timesScripts = false;
        std::optional<Interpreter::Budget> outerBudget;
    };

    Interpreter(Context& owner, const Context::Limits& limits);
    ~Interpreter();
    /// The interpreter of a heap, or of a thread of it.
    static Interpreter& of(duk_context* duk);
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    /// The thread of the heap that runs at the moment, which is not the first one inside a coroutine. Null when the
    /// heap could not be created.
    duk_context* duk() const { return runningThread; }
    ObjectTable& objects() { return objectTable; }

    /// Pushes a new script function that calls `member`.
    void pushFunction(const Member& member);

    void guardClass(const std::type_info& type, std::recursive_mutex& mutex) { guards.push_back({&type, &mutex}); }

    /// Asked by the interpreter every so many instructions. Once true, true until the entry that times the scripts
    /// ends, so that the error passes every catch on its way out.
    bool hasTimedOut();
    /// How much longer the scripts that run now may run.
    std::chrono::nanoseconds timeLeft() const;
    /// Asked by the interpreter before each collection with which it retries an allocation that was refused. After a
    /// few in vain the heap counts as full, and refuses at once what goes beyond its limit until it has room again.
    bool mayCollect(int round);

private:
    struct Guard {
        const std::type_info* type = nullptr;
        std::recursive_mutex* mutex = nullptr;
    };

    struct StackPlace {
        std::thread::id thread;
        std::uintptr_t address = 0;
    };

    static void* allocate(void* heapData, duk_size_t size);
    static void* reallocate(void* heapData, void* block, duk_size_t size);
    static void release(void* heapData, void* block);
    /// The budget that covers scripts which run now, made when they run outside every entry, as a finalizer may.
    Budget& runningBudget();

    static duk_ret_t dispatch(duk_context* duk);
    duk_ret_t callMember(const Member& member);
    const Binding* findThis();
    void* findSelf(const std::type_info& type);
    /// Empty when `this` is of no guarded class.
    std::unique_lock<std::recursive_mutex> lockSelf();

    /// The room beyond the limit of a full heap, for the error that says so and for what the scripts do about it.
    size_t heapReserve() const { return limits.heapBytes / 64; }
    /// A full heap has room again once it holds less than its limit by the reserve.
    void keepFullUntilRoom();

    Context::Limits limits;
    /// What the heap holds at the moment, in bytes asked for.
    size_t heapBytes = 0;
    bool heapIsFull = false;
    /// Of the entry that times the scripts; none outside every entry.
    std::optional<Budget> budget;
    /// Of scripts that run outside every entry. The next entry ends it.
    std::optional<Budget> budgetOutsideEntries;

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
