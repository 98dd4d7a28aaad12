// Queues usage events, which a thread of its own posts one by one and in order.
#pragma once

#include "bridge/analytics/HttpSession.h"
#include "bridge/analytics/Service.h"
#include "bridge/analytics/Session.h"
#include "bridge/analytics/UserIdentity.h"

#include <deque>
#include <juce_data_structures/juce_data_structures.h>

namespace Analytics::PostHog {

/// The properties that every event carries.
using ApplicationInfo = Properties;

class Session final : public Analytics::Session, private juce::Thread, private juce::Value::Listener {
public:
    static constexpr std::size_t kMaxQueuedEvents = 100;

    /// `user` and `http` must outlive it.
    Session(Service target, ApplicationInfo info, UserIdentity& user, HttpSession& http);
    /// Gives what is queued a second for each event, and one more, to get out.
    ~Session() override;

    void logSessionState(bool started) override;
    void logEvent(const Event& event) override;
    void logError(const std::string& description, bool isFatal) override;
    void identify(const std::string& userId, const std::string& email) override;
    std::string getAnonymousId() const override;

    /// A text whose changes are reported. For the message thread.
    juce::Value& getEngineMode() { return engineMode; }

private:
    void run() override;
    /// False when there is none, or when it has to be tried again.
    bool sendFirstEvent();
    std::string makeBody(const Event& event, const std::string& distinctId);
    void valueChanged(juce::Value& value) override;

    const Service service;
    const ApplicationInfo application;
    const std::string sessionId = newIdentifier();
    HttpSession& poster;
    std::uint32_t lastSendMs = juce::Time::getMillisecondCounter();

    /// Guards the identity and the queue. Never held during a request.
    mutable std::mutex mutex;
    UserIdentity& identity;
    std::deque<Event> queue;

    juce::Value engineMode{juce::String()};
    std::string reportedMode;
    std::uint32_t lastModeChangeMs = juce::Time::getMillisecondCounter();
};

} // namespace Analytics::PostHog
