#include "engine/base/json/Serializable.h"

#include "engine/base/json/Parser.h"
#include "engine/base/text/Compression.h"
#include "platform/os/Files.h"

#include <algorithm>

namespace Fendrel {
namespace {

/// A state may have been compressed more than once on its way, but a stream can also be made to inflate to itself.
constexpr int kMaxCompressionLayers = 4;

/// Anything shorter is no zlib stream, and goes to the parser.
constexpr std::size_t kMinCompressedBytes = 3;

} // namespace

std::string Serializable::getStateAsString(bool compressed) {
    mvnjson::value state(mvnjson::Kind::Object);
    getState(state);
    return serialize(state, compressed);
}

bool Serializable::parse(std::string_view text, mvnjson::value& out,
                         const std::function<void(const std::string&)>& parseError) {
    std::optional<std::string> inflated;
    for (int layers = 0; text.size() >= kMinCompressedBytes && looksCompressed(text); ++layers) {
        inflated = layers < kMaxCompressionLayers ? inflateZlib(text) : std::nullopt;
        if (!inflated)
            return false;
        text = *inflated;
    }
    if (text.empty())
        return false;

    if (const std::string error = mvnjson::parse(out, text); !error.empty()) {
        if (parseError)
            parseError(error);
        return false;
    }
    return true;
}

bool Serializable::setStateFiltered(std::string_view text, const Filter& filter) {
    mvnjson::value state;
    if (!parse(text, state, [this](const std::string& error) { jonParseError(error); }))
        return false;
    if (filter)
        filter(state);
    return setState(state);
}

bool Serializable::saveToFile(const std::string& path, bool compressed) {
    return writeWholeFile(path, getStateAsString(compressed));
}

bool Serializable::loadFromFile(const std::string& path) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text)
        return false;
    // Plain JSON text only, and quietly: a compressed state is loaded as a text, through `setState`.
    mvnjson::value state;
    return mvnjson::parse(state, *text).empty() && setState(state);
}

std::string Serializable::serialize(const mvnjson::value& json, bool compressed) {
    std::string text = json.serialize();
    return compressed ? deflateZlib(text).value_or(text) : text;
}

void Serializable::updateValueForKeys(mvnjson::value& json, const std::vector<std::string>& keys,
                                      const std::function<void(std::string&)>& callback) {
    if (json.isArray()) {
        for (mvnjson::value& element : json.editArray())
            updateValueForKeys(element, keys, callback);
    } else if (json.isObject()) {
        for (auto& [key, member] : json.editObject()) {
            if (member.isString() && std::ranges::find(keys, key) != keys.end())
                callback(member.editString());
            updateValueForKeys(member, keys, callback);
        }
    }
}

} // namespace Fendrel
