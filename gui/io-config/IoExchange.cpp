/*
 * Carries JSON text between the plug-in and a standalone host through the vendor-specific call,
 * turning each reply into one of three answers.
 */
#include "gui/io-config/IoExchange.h"

#include "engine/base/json/Parser.h"
#include "engine/host/shell/VstPlugin.h"
#include "platform/vst2/VendorCodes.h"

namespace Mvn {
namespace {

/// In the order of `IoQuery`.
constexpr std::int32_t kQueryCodes[] = {kMidiInputsQuery, kAudioDevicesQuery, kDeviceSettingsQuery};

} // namespace

IoAnswer queryIoHost(Fendrel::VstPlugin& plugin, IoQuery query, mvnjson::value& target) {
    // The text stays the host's.
    const char* text = nullptr;
    // A host that does not know the request is told apart by its reply value, before the text is
    // touched.
    const std::intptr_t reply =
        plugin.hostVendorSpecific(kDeviceHostRequest, kQueryCodes[static_cast<int>(query)], &text, 0);
    if (reply != kDeviceHostReply || text == nullptr)
        return IoAnswer::None;
    // The parser returns its error message, so an empty one means success.
    return mvnjson::parse(target, text).empty() ? IoAnswer::Valid : IoAnswer::Malformed;
}

void sendIoSettings(Fendrel::VstPlugin& plugin, const mvnjson::value& settings) {
    // A named string, because its buffer must last until the host call returns.
    std::string text = settings.serialize();
    plugin.hostVendorSpecific(kDeviceHostRequest, kApplyDeviceSettings, text.data(), 0);
}

} // namespace Mvn
