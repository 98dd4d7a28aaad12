// Takes usage events from any thread, and never makes it wait for the network. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace Analytics {

using Properties = std::vector<std::pair<std::string, std::string>>;

struct Event {
    std::string name;
    Properties properties{};
};

class Session {
public:
    virtual ~Session() = default;

    virtual void logSessionState(bool started) = 0;
    virtual void logEvent(const Event& event) = 0;
    virtual void logError(const std::string& description, bool isFatal) = 0;

    /// An empty `userId` starts a new anonymous identity.
    virtual void identify(const std::string& userId, const std::string& email) = 0;
    void resetIdentity() { identify({}, {}); }
    virtual std::string getAnonymousId() const = 0;
};

} // namespace Analytics
