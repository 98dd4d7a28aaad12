// Units of work that any thread makes and the GUI thread runs.
#pragma once

#include "engine/base/events/Event.h"
#include "engine/base/threads/Lifetime.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace Fendrel {

class Runnable {
public:
    virtual ~Runnable() = default;
    virtual void run() = 0;
};

/// Calls a function, unless its owner has died.
class LambdaToDelegate : public Runnable {
public:
    explicit LambdaToDelegate(std::function<void()> call, Lifetime::Watch owner = {})
        : call(std::move(call)), owner(std::move(owner)) {}

    void run() override {
        if (owner.isAlive())
            call();
    }

private:
    std::function<void()> call;
    Lifetime::Watch owner;
};

/// Calls a member function of an object, unless the object has died.
template <typename T>
class DelegatePtrRunnableAdaptor final : public LambdaToDelegate {
public:
    DelegatePtrRunnableAdaptor(T& object, void (T::*method)(), const Lifetime& lifetime)
        : LambdaToDelegate([&object, method] { (object.*method)(); }, lifetime.watch()) {}
};

/// Fires an event with a copy of a value, unless the event or the owner has died.
template <typename T>
class EventRunnableAdaptor final : public Runnable {
public:
    using Value = std::remove_cvref_t<T>;

    EventRunnableAdaptor(mvnevents::Event<T>& event, Value value, Lifetime::Watch owner = {})
        : event(event), eventLifetime(event.watch()), value(std::move(value)), owner(std::move(owner)) {}

    void run() override {
        if (eventLifetime.isAlive() && owner.isAlive())
            event.fire(value);
    }

private:
    mvnevents::Event<T>& event;
    Lifetime::Watch eventLifetime;
    Value value;
    Lifetime::Watch owner;
};

} // namespace Fendrel
