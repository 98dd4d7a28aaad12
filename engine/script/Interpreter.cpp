/*
 * Runs a Duktape heap under limits on memory and script time, and leads script calls to native
 * functions. The heap's user data is the Interpreter itself, which is how the static callbacks
 * find their state. Bound functions share one entry point, dispatch, which picks the member by the
 * function's magic number and checks the stack depth; callMember then converts the arguments,
 * takes the lock and invokes. Entries set the budget that hasTimedOut measures, and the memory
 * callbacks and mayCollect together decide when the heap counts as full.
 */
#include "engine/script/Interpreter.h"

#include "engine/base/process/ScopeExit.h"
#include "engine/script/Stack.h"
#include "platform/os/Messages.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace mvnbind::detail {
namespace {

/// The interpreter's own limit reckons with small frames, and lets a handler that keeps raising its own event overrun
/// the one megabyte of stack that a Windows host has.
constexpr int kMaxNativeDepth = 64;
/// A single level can be costly too, as when a click goes down through many nested panels.
constexpr std::uintptr_t kMaxNativeStackBytes = 384 * 1024;

/// Collections that may follow an allocation beyond the heap's limit. Each of a full heap takes long, and one more
/// rarely finds room that these did not.
constexpr int kCollectionsForRoom = 2;

/// Each block of the heap begins with its size, in a header that keeps the block as aligned as `malloc` would.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

size_t& sizeOfBlock(void* header) {
    return *static_cast<size_t*>(header);
}

// The header is the pointer that `malloc` knows, and the block is the one that the interpreter
// knows. Where the header is 16 bytes, a request for 100 takes 116, and the interpreter's pointer
// lies 16 past the start.
void* headerOf(void* block) {
    return static_cast<std::byte*>(block) - kBlockHeader;
}

void* blockOf(void* header) {
    return static_cast<std::byte*>(header) + kBlockHeader;
}

// Native callables see only the Call part. The two functions below cast back, which holds because
// callMember passes no other kind.
struct RunningCall : Call {
    Interpreter* interpreter = nullptr;
    bool hasResult = false;
};

void pushResult(Call& call, const Value& result) {
    auto& running = static_cast<RunningCall&>(call);
    pushValue(running.interpreter->duk(), running.interpreter->objects(), result);
    running.hasResult = true;
}

// Leaves hasResult false, so dispatch returns 0 and `new` yields the `this` that was bound here. A
// factory result that is not an object leaves `this` unbound.
void bindNewObject(Call& call, const Value& result) {
    if (result.kind != Value::Kind::kObject)
        return;
    Interpreter& interpreter = *static_cast<RunningCall&>(call).interpreter;
    duk_push_this(interpreter.duk());
    interpreter.objects().bind(result.object, -1);
}

/// Set before any heap exists, while the library is loaded.
[[maybe_unused]] const bool installedTimeoutCheck = [] {
    // One pair of hooks serves all heaps, so each is told by the user data which Interpreter is
    // meant.
    mvnbindScriptHasTimedOut = [](void* heapData) { return static_cast<Interpreter*>(heapData)->hasTimedOut(); };
    mvnbindScriptMayCollect = [](void* heapData, int round) {
        return static_cast<Interpreter*>(heapData)->mayCollect(round);
    };
    return true;
}();

duk_ret_t refuseAccess(duk_context* duk) {
    raiseError(duk, DUK_ERR_TYPE_ERROR, "Property does not have getter or setter.");
}

} // namespace

Interpreter::Budget Interpreter::Budget::startNow() {
    const int openBoxes = Fendrel::openMessageBoxes();
    return {Fendrel::steadyNow(), openBoxes, Fendrel::timeInMessageBoxes(openBoxes)};
}

// Time in message boxes since the start is taken off. Begun at 10 s with 3 s waited before, and
// read at 18 s with 7 s waited, this gives 18 - 10 - (7 - 3) = 4 s.
std::chrono::nanoseconds Interpreter::Budget::elapsed() const {
    return Fendrel::steadyNow() - start - (Fendrel::timeInMessageBoxes(openBoxes) - waitedBefore);
}

Interpreter::Entry::Entry(Interpreter& heap) : interpreter(heap) {
    interpreter.budgetOutsideEntries.reset();
    // A call made from within a running script shares that script's time. If a message box has
    // opened since, the counts differ, and the call gets a full budget of its own while the outer
    // one is put aside until this entry ends.
    if (interpreter.budget && interpreter.budget->openBoxes == Fendrel::openMessageBoxes())
        return;
    timesScripts = true;
    outerBudget = interpreter.budget;
    interpreter.budget = Budget::startNow();
}

Interpreter::Entry::~Entry() {
    interpreter.budgetOutsideEntries.reset();
    if (timesScripts)
        interpreter.budget = outerBudget;
}

bool Interpreter::Entry::isAbandoned() const {
    return timesScripts && interpreter.budget && interpreter.budget->spent;
}

// Creating the heap already calls `reallocate`, so the limits, the byte count and the full flag
// must stay declared ahead of runningThread.
Interpreter::Interpreter(Context& owner, const Context::Limits& heapLimits)
    : limits(heapLimits), runningThread(duk_create_heap(allocate, reallocate, release, this, nullptr)),
      objectTable(owner, runningThread) {}

Interpreter::~Interpreter() {
    // Finalizers run while the heap goes. They must not reach the native objects, and may make new ones.
    objectTable.abandonAll();
    if (runningThread != nullptr) {
        // Times the finalizers like any other scripts, so that one which loops does not hold up
        // the end of the heap.
        const Entry finalizers(*this);
        duk_destroy_heap(runningThread);
    }
    objectTable.abandonAll();
}

void* Interpreter::allocate(void* heapData, duk_size_t size) {
    return reallocate(heapData, nullptr, size);
}

void* Interpreter::reallocate(void* heapData, void* block, duk_size_t size) {
    auto& interpreter = *static_cast<Interpreter*>(heapData);
    void* header = block != nullptr ? headerOf(block) : nullptr;
    const size_t oldSize = header != nullptr ? sizeOfBlock(header) : 0;
    const size_t others = interpreter.heapBytes - oldSize;
    // With the default 256 MiB the reserve is 4 MiB: a full heap may grow to 260 MiB, and counts
    // as full until it holds 252 MiB or less.
    const size_t limit = interpreter.limits.heapBytes + (interpreter.heapIsFull ? interpreter.heapReserve() : 0);
    // Subtracting keeps a huge size from wrapping round, here and in the sum with the header
    // below. `others` stays within `limit`, because the heap passes its plain limit only while
    // full, and remains full until well below it. A block that shrinks is not refused here.
    if (size > oldSize && (size > limit - kBlockHeader || size > limit - others))
        return nullptr;

    // A null header makes this a plain allocation. On failure the old block and the count stay as
    // they were.
    void* moved = std::realloc(header, kBlockHeader + size);
    if (moved == nullptr)
        return nullptr;
    sizeOfBlock(moved) = size;
    interpreter.heapBytes = others + size;
    interpreter.keepFullUntilRoom();
    return blockOf(moved);
}

void Interpreter::release(void* heapData, void* block) {
    if (block == nullptr)
        return;
    auto& interpreter = *static_cast<Interpreter*>(heapData);
    void* header = headerOf(block);
    interpreter.heapBytes -= sizeOfBlock(header);
    interpreter.keepFullUntilRoom();
    std::free(header);
}

Interpreter::Budget& Interpreter::runningBudget() {
    const int openBoxes = Fendrel::openMessageBoxes();
    // A budget begun under another number of open boxes belongs to scripts that wait behind a box,
    // and is not charged for those running now.
    if (budget && budget->openBoxes == openBoxes)
        return *budget;
    if (!budgetOutsideEntries || budgetOutsideEntries->openBoxes != openBoxes)
        budgetOutsideEntries = Budget::startNow();
    return *budgetOutsideEntries;
}

bool Interpreter::hasTimedOut() {
    Budget& running = runningBudget();
    running.spent = running.spent || running.elapsed() > limits.runTime;
    return running.spent;
}

std::chrono::nanoseconds Interpreter::timeLeft() const {
    if (!budget || budget->spent)
        return budget ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(limits.runTime);
    // The time is checked only now and then, so more than the whole of it can have passed already;
    // hence the floor of zero.
    return std::max(std::chrono::nanoseconds(0), limits.runTime - budget->elapsed());
}

void Interpreter::keepFullUntilRoom() {
    // Only ever clears the flag; mayCollect sets it. The gap between limit and reserve keeps it
    // from flipping with each small block.
    heapIsFull = heapIsFull && heapBytes + heapReserve() > limits.heapBytes;
}

bool Interpreter::mayCollect(int round) {
    if (heapIsFull || hasTimedOut())
        return false;
    // Rounds below 2 may collect. The first one from 2 on marks the heap full and is refused, as
    // are later ones until there is room.
    heapIsFull = round >= kCollectionsForRoom;
    return !heapIsFull;
}

void Interpreter::pushFunction(const Member& member) {
    if (member.callable.invoke == nullptr) {
        duk_push_c_function(duk(), refuseAccess, 0);
        return;
    }
    // The magic number is a signed 16-bit value, so the last usable index is 32767. Replaced
    // members keep their index and still count.
    if (members.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max()))
        throw std::length_error("Too many script members");
    // Given a fixed count, the interpreter fills missing arguments with undefined and drops extra
    // ones, so stack index and parameter index agree.
    duk_push_c_function(duk(), dispatch, static_cast<duk_idx_t>(member.callable.parameters.size()));
    duk_set_magic(duk(), -1, static_cast<duk_int_t>(members.size()));
    // A deque does not move its elements when it grows at the end, so a running native function
    // may register more members while callMember holds a reference to its own.
    members.push_back(member);
}

Interpreter& Interpreter::of(duk_context* duk) {
    duk_memory_functions memory;
    duk_get_memory_functions(duk, &memory);
    return *static_cast<Interpreter*>(memory.udata);
}

duk_ret_t Interpreter::dispatch(duk_context* duk) {
    Interpreter& interpreter = of(duk);
    const StackPlace here{std::this_thread::get_id(), reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))};
    // Addresses compare only within one stack, so a call on another thread than the outermost one
    // measures from itself.
    const StackPlace start = interpreter.outermostCall.thread == here.thread ? interpreter.outermostCall : here;
    // The stack grows downwards. With the start at 1000000 and 393216 bytes allowed, a call at
    // 700000 passes and one at 600000 is refused.
    if (interpreter.nativeDepth >= kMaxNativeDepth || start.address > here.address + kMaxNativeStackBytes)
        raiseError(duk, DUK_ERR_RANGE_ERROR, "C stack depth limit");
    const auto fromStart = Fendrel::setForScope(interpreter.outermostCall, start);
    const auto deeper = Fendrel::setForScope(interpreter.nativeDepth, interpreter.nativeDepth + 1);
    // Inside a coroutine `duk` is not the heap's first thread, and the arguments and the result
    // are on its stack.
    const auto onThisThread = Fendrel::setForScope(interpreter.runningThread, duk);

    // The interpreter's own errors are no std::exception, and pass.
    try {
        return interpreter.callMember(interpreter.members[static_cast<size_t>(duk_get_current_magic(duk))]);
    } catch (const std::exception& error) {
        raiseError(duk, DUK_ERR_ERROR, error.what());
    }
}

duk_ret_t Interpreter::callMember(const Member& member) {
    const bool isMethod = member.kind == Member::Kind::kMethod;
    const bool isConstructor = member.kind == Member::Kind::kConstructor;
    if (isConstructor && !duk_is_constructor_call(duk()))
        raiseError(duk(), DUK_ERR_ERROR, "Constructor must be called with new T().");

    RunningCall call;
    call.interpreter = this;
    call.takeResult = isConstructor ? bindNewObject : pushResult;
    if (isMethod)
        call.self = findSelf(*member.selfType);

    const auto parameters = member.callable.parameters;
    std::array<Argument, kMaxArguments> arguments;
    const auto read = [&](size_t index) {
        arguments[index] = readArgument(duk(), objectTable, static_cast<duk_idx_t>(index), parameters[index]);
    };
    bool scriptMayHaveRun = false;
    // Read from last to first, so of several unsuitable arguments the last one raises the error.
    for (size_t index = parameters.size(); index-- > 0;) {
        read(index);
        const Parameter::Kind kind = parameters[index].kind;
        scriptMayHaveRun |= kind == Parameter::Kind::kStrings || kind == Parameter::Kind::kInt32s;
    }

    // An element of an array can be a getter, and that can destroy an object which was looked up before.
    if (scriptMayHaveRun) {
        if (isMethod)
            call.self = findSelf(*member.selfType);
        // Only objects are read again, since reading an array twice would run its getters twice.
        // For parameters (strings, Knob*), the Knob is looked up first, and a getter in the array
        // may then destroy it.
        for (size_t index = 0; index < parameters.size(); ++index) {
            if (parameters[index].kind == Parameter::Kind::kObject)
                read(index);
        }
    }

    call.arguments = arguments.data();
    // Taken after the conversions, so that no getter of an argument runs with the mutex held. It
    // is kept until the result has been pushed.
    const auto lock = isMethod ? lockSelf() : std::unique_lock<std::recursive_mutex>();
    member.callable.invoke(member.callable, call);
    return call.hasResult ? 1 : 0;
}

const Binding* Interpreter::findThis() {
    duk_push_this(duk());
    const Binding* binding = objectTable.bindingAt(-1);
    duk_pop(duk());
    return binding;
}

std::unique_lock<std::recursive_mutex> Interpreter::lockSelf() {
    const Binding* binding = findThis();
    for (const Guard& guard : guards) {
        // The object is tested and not the member's class, so a member of an unguarded base also
        // locks on an object of a guarded class. The guard registered first wins, and only its
        // mutex is taken.
        if (binding != nullptr && binding->object.as(*guard.type) != nullptr)
            return std::unique_lock(*guard.mutex);
    }
    return {};
}

void* Interpreter::findSelf(const std::type_info& type) {
    const Binding* binding = findThis();
    void* self = binding != nullptr ? binding->object.as(type) : nullptr;
    // Covers both a `this` without a binding and one of another class, so a method is invoked with
    // a non-null self.
    if (self == nullptr)
        raiseError(duk(), DUK_ERR_ERROR, "Invalid native object for 'this'");
    return self;
}

} // namespace mvnbind::detail
