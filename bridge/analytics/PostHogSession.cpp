/*
 * Takes events into a bounded queue and posts them from a thread of its own. An event leaves the
 * queue once its post has succeeded; after a failure it stays at the front, and the thread tries
 * again at the next event or after the retry interval. The mutex guards the queue and the
 * identity, and is released before each request, so that logging does not wait for the network.
 */
#include "bridge/analytics/PostHogSession.h"

#include <nlohmann/json.hpp>

namespace Analytics::PostHog {
namespace {

constexpr const char* kHeaders = "Content-Type: application/json\n";
constexpr int kRetryIntervalMs = 10000;
/// For each event still queued as the session ends, and one more.
constexpr int kFarewellMsPerEvent = 1000;

/// The time since `markMs`, which then moves to now.
std::int32_t lapMs(std::uint32_t& markMs) {
    // The unsigned difference stays right when the counter wraps: from 4294967290 to 10 it is 16.
    const std::uint32_t now = juce::Time::getMillisecondCounter();
    return static_cast<std::int32_t>(now - std::exchange(markMs, now));
}

} // namespace

Session::Session(Service target, ApplicationInfo info, UserIdentity& user, HttpSession& http)
    : Thread("reporting"), service(std::move(target)), application(std::move(info)), poster(http), identity(user) {
    engineMode.addListener(this);
    startThread();
}

Session::~Session() {
    engineMode.removeListener(this);
    // Counted before the thread is told to stop, since this sets how long it may take: three
    // queued events allow four seconds. After that the request under way is cancelled, and the
    // wait for the thread has no limit, as it uses this object.
    const std::size_t queuedCount = [this] {
        const std::scoped_lock lock(mutex);
        return queue.size();
    }();
    signalThreadShouldExit();
    notify();
    if (waitForThreadToExit(static_cast<int>(queuedCount + 1) * kFarewellMsPerEvent))
        return;
    poster.cancel();
    waitForThreadToExit(-1);
}

void Session::logSessionState(bool started) {
    logEvent({started ? "session.started" : "session.ended"});
}

void Session::logEvent(const Event& event) {
    // A full queue drops the new event and keeps the older ones. The lock ends with the `if`,
    // before the thread is woken.
    if (const std::scoped_lock lock(mutex); queue.size() < kMaxQueuedEvents)
        queue.push_back(event);
    notify();
}

void Session::logError(const std::string& description, bool isFatal) {
    logEvent({"error", {{"description", description}, {"isFatal", isFatal ? "true" : "false"}}});
}

void Session::identify(const std::string& userId, const std::string& email) {
    const bool isAnonymous = userId.empty();
    {
        // The lock must end before `logEvent()`, which takes the same mutex.
        const std::scoped_lock lock(mutex);
        if (isAnonymous)
            identity.opaqueId = newIdentifier();
        identity.userId = userId;
        identity.userEmail = isAnonymous ? "" : email;
        identity.save();
    }
    if (!isAnonymous)
        logEvent({"$identify", {{"$anon_distinct_id", getAnonymousId()}, {"email", email}}});
}

std::string Session::getAnonymousId() const {
    const std::scoped_lock lock(mutex);
    return identity.opaqueId;
}

void Session::valueChanged(juce::Value& value) {
    const std::string mode = value.toString().toStdString();
    // These two are not reported and leave the previous mode as it was, so its duration goes on
    // counting.
    if (mode.empty() || mode == "No Mode")
        return;
    logEvent({"engine_mode.changed",
              {{"new_mode", mode},
               {"previous_mode", std::exchange(reportedMode, mode)},
               {"previous_duration", std::to_string(lapMs(lastModeChangeMs))}}});
    logEvent({"$pageview", {{"$current_url", mode}}});
}

void Session::run() {
    for (bool isLastRound = false; !isLastRound;) {
        wait(kRetryIntervalMs);
        // Read before sending, so that an event which was queued just before the end still goes out.
        isLastRound = threadShouldExit();
        while (sendFirstEvent()) {
        }
    }
}

bool Session::sendFirstEvent() {
    std::unique_lock lock(mutex);
    if (queue.empty())
        return false;
    const Event event = queue.front();
    // Event and id are copied under the lock, as both may change during the request. The id is the
    // one in force at sending.
    const std::string distinctId = identity.userId.empty() ? identity.opaqueId : identity.userId;
    lock.unlock();

    if (!poster.post(service.endpoint, kHeaders, makeBody(event, distinctId)))
        return false;
    lock.lock();
    // Still the event just posted: others add at the back, and only this thread removes.
    queue.pop_front();
    return true;
}

std::string Session::makeBody(const Event& event, const std::string& distinctId) {
    using Json = nlohmann::json;
    Json properties{{"$session_id", sessionId}, {"msecs_since_last_event", lapMs(lastSendMs)}};
    // The event's own properties come second and replace the application's where a key is the
    // same.
    for (const Properties* list : {&application, &event.properties})
        for (const auto& [key, text] : *list)
            properties[key] = text;

    const Json body{
        {"api_key", service.apiKey}, {"distinct_id", distinctId}, {"event", event.name}, {"properties", properties}};
    constexpr int kIndent = 4;
    // Bytes that are not valid UTF-8 are replaced, where the default would throw on this thread.
    return body.dump(kIndent, ' ', false, Json::error_handler_t::replace);
}

} // namespace Analytics::PostHog
