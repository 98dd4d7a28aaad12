// Reports the start and the end of one plug-in instance. Without a configured service it gathers nothing, sends nothing
// and starts no thread.
#pragma once

#include "bridge/analytics/PostHogSession.h"

namespace Analytics::PostHog {

enum class BuildType { kDebug, kAlpha, kBeta, kRelease };

struct Product {
    std::string wrapperType;
    std::string tag;
    std::string name;
    std::string version;
    BuildType buildType = BuildType::kRelease;
};

class Client {
public:
    /// `settings` holds the identity, and must outlive it.
    Client(juce::PropertySet& settings, const Product& product, const Service& service);
    ~Client();

private:
    JuceHttpSession poster;
    std::optional<UserIdentityStorage> identity;
    std::optional<Session> session;
};

} // namespace Analytics::PostHog
