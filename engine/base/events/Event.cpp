#include "engine/base/events/Event.h"

#include <algorithm>

namespace mvnevents {

/// While a fire runs, subscribers are only marked as gone: every fire keeps its position, and no callable is
/// destroyed while it runs.
class detail::SubscriberList {
public:
    bool isEmpty() const { return numSubscribed == 0; }

    void add(std::unique_ptr<Subscriber> subscriber) {
        subscribers.push_back(std::move(subscriber));
        ++numSubscribed;
    }

    void remove(Subscriber& subscriber) {
        if (std::exchange(subscriber.subscribed, false))
            --numSubscribed;
        sweep();
    }

    void close() { closed = true; }

    void callEach(void (*call)(Subscriber&, void*), void* context) {
        const Firing firing(*this);
        for (std::size_t position = 0; position < subscribers.size() && !closed; ++position) {
            if (subscribers[position]->subscribed)
                call(*subscribers[position], context);
        }
    }

private:
    struct Firing {
        explicit Firing(SubscriberList& list) : list(list) { ++list.firesRunning; }
        ~Firing() {
            --list.firesRunning;
            list.sweep();
        }
        SubscriberList& list;
    };

    void sweep() {
        while (firesRunning == 0 && subscribers.size() > numSubscribed) {
            const auto gone = std::ranges::find_if(subscribers, [](const auto& each) { return !each->subscribed; });
            // Destroyed only once the list is whole again: what it captured may end further subscriptions.
            const auto subscriber = std::move(*gone);
            subscribers.erase(gone);
        }
    }

    std::vector<std::unique_ptr<Subscriber>> subscribers;
    std::atomic<std::size_t> numSubscribed{0};
    int firesRunning = 0;
    bool closed = false;
};

ScopedCallbackID& ScopedCallbackID::operator=(ScopedCallbackID&& other) noexcept {
    ScopedCallbackID replaced(std::move(other));
    std::swap(list, replaced.list);
    std::swap(subscriber, replaced.subscriber);
    return *this;
}

void ScopedCallbackID::unsubscribe() {
    if (const auto subscribers = std::exchange(list, {}).lock())
        subscribers->remove(*subscriber);
}

EventBase::EventBase() : subscribers(std::make_shared<detail::SubscriberList>()) {}

EventBase::~EventBase() {
    subscribers->close();
}

bool EventBase::hasSubscribers() const {
    return !subscribers->isEmpty();
}

ScopedCallbackID EventBase::add(std::unique_ptr<detail::Subscriber> subscriber) {
    ScopedCallbackID handle;
    handle.subscriber = subscriber.get();
    subscribers->add(std::move(subscriber));
    handle.list = subscribers;
    return handle;
}

void EventBase::callEach(void (*call)(detail::Subscriber&, void*), void* context) {
    if (!enabled || !hasSubscribers())
        return;
    const auto outlivesTheEvent = subscribers;
    outlivesTheEvent->callEach(call, context);
}

void ScopedCallbacksHolder::unsubscribeAll() {
    for (ScopedCallbackID& subscription : std::exchange(subscriptions, {}))
        subscription.unsubscribe();
}

} // namespace mvnevents
