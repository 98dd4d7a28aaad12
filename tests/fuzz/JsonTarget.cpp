// JSON text as content, presets and states bring it. A text that parses must read through every typed reader, and what
// it serializes to must parse again to a value that serializes the same.
#include "engine/base/json/Parser.h"
#include "tests/fuzz/Target.h"

#include <sstream>

namespace {

/// Reads every member and element as each kind, as code that trusts nothing about the document would.
void readAllKinds(const mvnjson::value& json) {
    (void)json.asBool();
    (void)json.asInt();
    (void)json.asInt64();
    (void)json.asFloat();
    (void)json.asDouble();
    (void)json.asString();
    (void)json.to_str();
    for (const mvnjson::value& element : json.asArray())
        readAllKinds(element);
    for (const auto& [key, member] : json.asObject()) {
        Fuzz::expect(&json.get(key) == &member, "a member is found by its key");
        readAllKinds(member);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mvnjson::value json;
    const std::string error = mvnjson::parse(json, text);

    std::string pointerError = "unchanged";
    mvnjson::value again;
    const char* end = mvnjson::parse(again, text.data(), text.data() + text.size(), &pointerError);
    Fuzz::expect(end >= text.data() && end <= text.data() + text.size(), "the end lies within the text");
    Fuzz::expect(pointerError.empty() == error.empty(), "both forms agree on success");
    if (!error.empty())
        return 0;
    Fuzz::expect(again == json, "both forms read the same value");

    readAllKinds(json);
    const std::string written = json.serialize();
    mvnjson::value reread;
    Fuzz::expect(mvnjson::parse(reread, written).empty(), "a serialized value parses");
    Fuzz::expect(reread.serialize() == written, "a serialized value reads back to the same text");

    std::istringstream stream(written);
    mvnjson::value streamed;
    Fuzz::expect(static_cast<bool>(stream >> streamed), "a serialized value parses from a stream");
    return 0;
}
