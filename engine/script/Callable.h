// Turns a native function into the one shape that the interpreter calls. Each signature costs one small function.
#pragma once

#include "engine/script/Value.h"

#include <new>
#include <span>
#include <utility>

namespace mvnbind::detail {

constexpr size_t kMaxArguments = 12;

/// One call from a script, with its checked arguments.
struct Call {
    void* self = nullptr;
    Argument* arguments = nullptr;
    /// The context takes the result at once, while the texts and lists that it refers to are still alive.
    void (*takeResult)(Call& call, const Value& result) = nullptr;
};

/// A function pointer, a member pointer or a small lambda, with its parameter list.
struct Callable {
    template <typename Function>
    void store(Function function) {
        static_assert(sizeof(Function) <= sizeof(storage) && std::is_trivially_copyable_v<Function>,
                      "A bound lambda may capture a few pointers, references or numbers, and nothing else");
        new (storage) Function(function);
    }

    template <typename Function>
    const Function& stored() const {
        return *std::launder(reinterpret_cast<const Function*>(storage));
    }

    void (*invoke)(const Callable& callable, Call& call) = nullptr;
    std::span<const Parameter> parameters;
    alignas(std::max_align_t) std::byte storage[32] = {};
};

template <typename... Args>
struct Parameters {
    static_assert(sizeof...(Args) <= kMaxArguments);
    // The spare element keeps the array legal when there are no parameters.
    static constexpr Parameter kList[] = {Convert<std::remove_cvref_t<Args>>::kParameter..., {}};
    static constexpr size_t kCount = sizeof...(Args);
};

// These are only named, to read the parameters off a function. Their results are pointers so that a list that still
// begins with the object itself is never instantiated.
template <typename R, typename C, typename... Args>
Parameters<Args...>* parametersOf(R (C::*)(Args...));
template <typename R, typename C, typename... Args>
Parameters<Args...>* parametersOf(R (C::*)(Args...) const);
template <typename R, typename... Args>
Parameters<Args...>* parametersOf(R (*)(Args...));
template <typename Lambda>
decltype(parametersOf(&Lambda::operator())) parametersOf(Lambda);

template <typename Function>
using ParametersOf = std::remove_pointer_t<decltype(parametersOf(std::declval<Function>()))>;

template <typename Self, typename... Args>
Parameters<Args...> withoutSelf(Parameters<Self, Args...>*);

/// A class whose members can run scripts that destroy the object offers `keepAlive`. Its result is held for the call.
template <typename Self>
auto holdDuringCall([[maybe_unused]] void* self) {
    if constexpr (requires(Self * object) { object->keepAlive(); })
        return static_cast<Self*>(self)->keepAlive();
    else
        return nullptr;
}

/// `Self` is the class of a method, or void for a plain function.
template <typename Self, typename Function, typename List, typename Indices>
struct Invoker;

template <typename Self, typename Function, typename... Args, size_t... kIndices>
struct Invoker<Self, Function, Parameters<Args...>, std::index_sequence<kIndices...>> {
    static decltype(auto) apply(const Function& function, [[maybe_unused]] Call& call) {
        if constexpr (std::is_void_v<Self>)
            return function(Convert<std::remove_cvref_t<Args>>::get(call.arguments[kIndices])...);
        else if constexpr (std::is_member_function_pointer_v<Function>)
            return (static_cast<Self*>(call.self)->*function)(
                Convert<std::remove_cvref_t<Args>>::get(call.arguments[kIndices])...);
        else
            return function(*static_cast<Self*>(call.self),
                            Convert<std::remove_cvref_t<Args>>::get(call.arguments[kIndices])...);
    }

    static void invoke(const Callable& callable, Call& call) {
        [[maybe_unused]] const auto held = holdDuringCall<Self>(call.self);
        if constexpr (std::is_void_v<decltype(apply(callable.stored<Function>(), call))>)
            apply(callable.stored<Function>(), call);
        else
            call.takeResult(call, apply(callable.stored<Function>(), call));
    }
};

template <typename Self, typename List, typename Function>
Callable makeCallable(Function function) {
    Callable callable;
    callable.invoke = &Invoker<Self, Function, List, std::make_index_sequence<List::kCount>>::invoke;
    callable.parameters = {List::kList, List::kCount};
    callable.store(function);
    return callable;
}

template <typename Function>
Callable makeFunction(Function function) {
    return makeCallable<void, ParametersOf<Function>>(function);
}

template <typename Self, typename Function>
Callable makeMethod(Function function) {
    if constexpr (std::is_null_pointer_v<Function>) {
        return {};
    } else {
        using Declared = ParametersOf<Function>;
        if constexpr (std::is_member_function_pointer_v<Function>)
            return makeCallable<Self, Declared>(function);
        else
            return makeCallable<Self, decltype(withoutSelf(static_cast<Declared*>(nullptr)))>(function);
    }
}

} // namespace mvnbind::detail
