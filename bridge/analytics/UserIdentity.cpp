/*
 * Loads the identity from the settings and writes it back, with empty texts for what is not there.
 */
#include "bridge/analytics/UserIdentity.h"

namespace Analytics::PostHog {
namespace {

constexpr const char* kOpaqueIdKey = "AnalyticsSettings.PostHog.opaqueId";
constexpr const char* kUserIdKey = "AnalyticsSettings.PostHog.userId";
constexpr const char* kUserEmailKey = "AnalyticsSettings.PostHog.userEmail";

} // namespace

std::string newIdentifier() {
    return juce::Uuid().toDashedString().toStdString();
}

UserIdentityStorage::UserIdentityStorage(juce::PropertySet& propertySet) : settings(propertySet) {
    opaqueId = settings.getValue(kOpaqueIdKey).toStdString();
    userId = settings.getValue(kUserIdKey).toStdString();
    userEmail = settings.getValue(kUserEmailKey).toStdString();

    if (opaqueId.empty())
        opaqueId = newIdentifier();
    // Stored at once, without waiting for `save()`, so that the next instance with these settings
    // finds the same anonymous id.
    if (!settings.containsKey(kOpaqueIdKey))
        settings.setValue(kOpaqueIdKey, juce::String(opaqueId));
}

void UserIdentityStorage::save() {
    settings.setValue(kOpaqueIdKey, juce::String(opaqueId));
    settings.setValue(kUserIdKey, juce::String(userId));
    settings.setValue(kUserEmailKey, juce::String(userEmail));
}

} // namespace Analytics::PostHog
