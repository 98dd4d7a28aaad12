/*
 * Turns what is known of the product, the host and the machine into event texts, and hands them to
 * a session that lives as long as the client. The constructor stops at once when the service is
 * not configured, and then identity and session stay empty. Otherwise it queues the start, the
 * software and the platform, in that order. The destructor queues the end, and the session's own
 * destructor then tries to get the queue out.
 */
#include "bridge/analytics/Client.h"

#include "bridge/analytics/System.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Analytics::PostHog {
namespace {

using juce::SystemStats;

// The enumerators serve as indexes, so the names must keep their order: `kBeta` is 2 and gives
// "beta". A value past the last name gives "unknown".
const char* nameOf(BuildType type) {
    constexpr std::array kNames{"debug", "alpha", "beta", "release"};
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : "unknown";
}

ApplicationInfo describeApplication(const Product& product) {
    return {{"$lib", "desktop"},
            {"namespace", "plugins"},
            {"application", product.name},
            {"application_version", product.version},
            {"application_sku", product.tag},
            {"platform", systemName()},
            {"platform_verion", systemVersion()}, // The service knows it by this spelling.
            {"device", ""},
            {"device_code", ""},
            {"build_type", nameOf(product.buildType)}};
}

Event describeSoftware(const Product& product) {
    const bool isStandalone = juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
    return {"session.software_info",
            {{"host_name", isStandalone ? "standalone" : juce::PluginHostType().getHostDescription()},
             {"wrapper_type", product.wrapperType},
             {"bit_depth", SystemStats::isOperatingSystem64Bit() ? "64" : "32"},
             {"app_version", product.version},
             {"app_type", "release"}}};
}

// One text for each display. The size is a whole rectangle, such as '0 0 1920 1080', with the
// position first.
juce::StringArray describeDisplays() {
    juce::StringArray texts;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        texts.add("size='" + display.totalArea.toString() + "' scale=" + juce::String(display.scale) +
                  " dpi=" + juce::String(display.dpi));
    return texts;
}

Event describePlatform() {
    const juce::StringArray displays = describeDisplays();
    return {"session.platform_info",
            {{"os", systemName()},
             {"os_version", systemVersion()},
             {"os_nameversion", systemName() + ' ' + systemVersion()},
             {"cpu_arch", "Intel"},
             {"num_displays", std::to_string(displays.size())},
             {"displays", displays.joinIntoString(", ").toStdString()},
             {"language", SystemStats::getDisplayLanguage().toStdString()},
             {"timezone", juce::Time::getCurrentTime().getTimeZone().toStdString()},
             {"logical_cpus", std::to_string(SystemStats::getNumCpus())},
             {"physical_cpus", std::to_string(SystemStats::getNumPhysicalCpus())},
             {"cpu_speed", std::to_string(SystemStats::getCpuSpeedInMegahertz()) + " MHz"},
             {"cpu_vendor", SystemStats::getCpuVendor().toStdString()},
             {"cpu_model", SystemStats::getCpuModel().toStdString()},
             {"total_memory", std::to_string(SystemStats::getMemorySizeInMegabytes()) + " MB"}}};
}

} // namespace

Client::Client(juce::PropertySet& settings, const Product& product, const Service& service) {
    if (!service.isConfigured())
        return;
    // The session keeps references to the identity and to `poster`. Both are declared before it,
    // so they are destroyed after it, once its thread has ended.
    session.emplace(service, describeApplication(product), identity.emplace(settings), poster);
    session->logSessionState(true);
    session->logEvent(describeSoftware(product));
    session->logEvent(describePlatform());
}

Client::~Client() {
    if (session)
        session->logSessionState(false);
}

} // namespace Analytics::PostHog
