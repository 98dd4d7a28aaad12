// Whom usage events are filed under. It takes no lock: the session that uses it does.
#pragma once

#include <juce_core/juce_core.h>

namespace Analytics::PostHog {

/// A random UUID, in lower case with dashes.
std::string newIdentifier();

class UserIdentity {
public:
    virtual ~UserIdentity() = default;
    virtual void save() {}

    /// The anonymous id.
    std::string opaqueId;
    std::string userId;
    std::string userEmail;
};

class UserIdentityStorage final : public UserIdentity {
public:
    /// Reads the identity, or makes up an anonymous one. `propertySet` must outlive it.
    explicit UserIdentityStorage(juce::PropertySet& propertySet);

    void save() override;

private:
    juce::PropertySet& settings;
};

} // namespace Analytics::PostHog
