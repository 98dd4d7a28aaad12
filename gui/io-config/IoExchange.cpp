#include "gui/io-config/IoExchange.h"

#include "engine/base/json/Parser.h"
#include "engine/host/shell/VstPlugin.h"

namespace Mvn {
namespace {

constexpr std::int32_t kRequestMark = fourCharCode("MVN?");
constexpr std::int32_t kReplyMark = fourCharCode("MVN!");
constexpr std::int32_t kApplySettings = fourCharCode("mvn5");
/// In the order of `IoQuery`.
constexpr std::int32_t kQueryCodes[] = {fourCharCode("mvn1"), fourCharCode("mvn3"), fourCharCode("mvn4")};

} // namespace

IoAnswer queryIoHost(Fendrel::VstPlugin& plugin, IoQuery query, mvnjson::value& target) {
    // The text stays the host's.
    const char* text = nullptr;
    const std::intptr_t reply = plugin.hostVendorSpecific(kRequestMark, kQueryCodes[static_cast<int>(query)], &text, 0);
    if (reply != kReplyMark || text == nullptr)
        return IoAnswer::None;
    return mvnjson::parse(target, text).empty() ? IoAnswer::Valid : IoAnswer::Malformed;
}

void sendIoSettings(Fendrel::VstPlugin& plugin, const mvnjson::value& settings) {
    std::string text = settings.serialize();
    plugin.hostVendorSpecific(kRequestMark, kApplySettings, text.data(), 0);
}

} // namespace Mvn
