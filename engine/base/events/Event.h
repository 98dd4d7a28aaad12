// Publish and subscribe. Subscribing, firing and unsubscribing belong to one thread, normally the GUI thread; other
// threads post through `Fendrel::AsyncRunnableQueue`.
#pragma once

#include "engine/base/threads/Lifetime.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace mvnevents {

namespace detail {

struct Subscriber {
    virtual ~Subscriber() = default;
    bool subscribed = true;
};

class SubscriberList;

} // namespace detail

/// One subscription, which ends when the handle is destroyed or overwritten. It may outlive its event.
class [[nodiscard]] ScopedCallbackID {
public:
    ScopedCallbackID() = default;
    ScopedCallbackID(ScopedCallbackID&&) noexcept = default;
    ScopedCallbackID& operator=(ScopedCallbackID&& other) noexcept;
    ~ScopedCallbackID() { unsubscribe(); }

    void unsubscribe();

private:
    friend class EventBase;
    std::weak_ptr<detail::SubscriberList> list;
    detail::Subscriber* subscriber = nullptr;
};

/// What all events share, whatever their arguments. Its public operations are safe on any thread.
class EventBase {
public:
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    /// A disabled event calls nobody.
    bool isEnabled() const { return enabled; }
    void setEnabled(bool shouldBeEnabled) { enabled = shouldBeEnabled; }

    bool hasSubscribers() const;
    Fendrel::Lifetime::Watch watch() const { return lifetime.watch(); }

protected:
    EventBase();
    ~EventBase();

    ScopedCallbackID add(std::unique_ptr<detail::Subscriber> subscriber);
    void callEach(void (*call)(detail::Subscriber&, void* context), void* context);

private:
    std::shared_ptr<detail::SubscriberList> subscribers;
    std::atomic<bool> enabled{true};
    Fendrel::Lifetime lifetime;
};

template <typename... Args>
class Event : public EventBase {
public:
    using Callback = std::function<void(Args...)>;
    using ScopedCallbackID = mvnevents::ScopedCallbackID;

    ScopedCallbackID subscribe(Callback callback) { return add(std::make_unique<Subscriber>(std::move(callback))); }

    /// Calls the subscribers in the order in which they came, without allocating. A callback may end any
    /// subscription, fire again, destroy the event, or add a subscriber, which this fire then calls too.
    void fire(Args... args) {
        auto call = [&](detail::Subscriber& subscriber) { static_cast<Subscriber&>(subscriber).callback(args...); };
        callEach([](detail::Subscriber& each, void* context) { (*static_cast<decltype(call)*>(context))(each); },
                 &call);
    }

private:
    struct Subscriber final : detail::Subscriber {
        explicit Subscriber(Callback callback) : callback(std::move(callback)) {}
        Callback callback;
    };
};

/// Keeps subscriptions until it is destroyed. Serves as a base or as a member.
class ScopedCallbacksHolder {
public:
    ScopedCallbacksHolder() = default;
    virtual ~ScopedCallbacksHolder() { unsubscribeAll(); }

    template <typename... Args>
    void subscribe(Event<Args...>& event, typename Event<Args...>::Callback callback) {
        subscriptions.push_back(event.subscribe(std::move(callback)));
    }

    void unsubscribeAll();

private:
    std::vector<ScopedCallbackID> subscriptions;
};

/// Disables an event for a scope, then puts it back as it was.
class ScopedDisable {
public:
    explicit ScopedDisable(EventBase& event) : event(event), wasEnabled(event.isEnabled()) { event.setEnabled(false); }
    ~ScopedDisable() { event.setEnabled(wasEnabled); }
    ScopedDisable(const ScopedDisable&) = delete;
    ScopedDisable& operator=(const ScopedDisable&) = delete;

private:
    EventBase& event;
    bool wasEnabled;
};

} // namespace mvnevents
