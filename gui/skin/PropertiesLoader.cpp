/*
 * Parses a text by cutting pieces off the front of a view until nothing is left, so no position is
 * kept anywhere else. Each turn of the loop in parse skips blanks, drops a comment or stores one
 * entry. Files and other loaders add to the same map, and what comes last wins.
 */
#include "gui/skin/PropertiesLoader.h"

#include "engine/base/text/Ascii.h"
#include "platform/os/Files.h"

namespace Fendrel {
namespace {

/// Removes the first `length` bytes from the text, or all when it has fewer, and returns them.
std::string_view take(std::string_view& text, std::size_t length) {
    // A search that found nothing passes npos, which takes the whole rest, so callers need no test
    // of their own.
    const std::string_view taken = text.substr(0, length);
    text.remove_prefix(taken.size());
    return taken;
}

std::string_view unescape(std::string_view byte) {
    if (byte == "\n" || byte == "\r")
        return {};
    constexpr std::string_view kLetters = "nrtf";
    constexpr std::string_view kMeanings = "\n\r\t\f";
    // An empty byte, left by a backslash at the very end, would be found at index 0 and read as
    // 'n', hence the test. Letters outside the list stand for themselves.
    const std::size_t index = byte.empty() ? kLetters.npos : kLetters.find(byte);
    return index == kLetters.npos ? byte : kMeanings.substr(index, 1);
}

std::string takeValue(std::string_view& text) {
    std::string value;
    for (;;) {
        value += take(text, text.find_first_of("\\\n\r"));
        // This also consumes the line break that ends the value. At the end of the text it takes
        // nothing, which ends the value too.
        if (take(text, 1) != "\\")
            return value;
        // Drops the '\r' of a Windows line end, so that the '\n' is the byte that unescape
        // swallows. Otherwise the '\n' would end the value here.
        if (text.starts_with("\r\n"))
            take(text, 1);
        value += unescape(take(text, 1));
    }
}

} // namespace

void PropertiesLoader::parse(std::string_view text) {
    for (;;) {
        take(text, text.find_first_not_of(" \t\n\r"));
        if (text.empty())
            return;
        if (text.front() == '#' || text.front() == '!') {
            take(text, text.find_first_of("\n\r"));
            continue;
        }
        const std::string_view key = take(text, text.find_first_of("=:\n\r"));
        const std::string_view separator = take(text, 1);
        // In a line without a separator the byte taken was the line break, so the key gets an
        // empty value and the next line is left alone.
        const std::string value = separator == "=" || separator == ":" ? takeValue(text) : std::string();
        entries[std::string(trimmed(key))] = trimmed(value);
    }
}

void PropertiesLoader::loadFile(const std::string& path) {
    if (const auto text = readWholeFile(path))
        parse(*text);
}

void PropertiesLoader::mergeLoader(const PropertiesLoader& other) {
    for (const auto& [key, value] : other.entries)
        entries[key] = value;
}

const std::string* PropertiesLoader::find(const std::string& key) const {
    const auto found = entries.find(key);
    return found == entries.end() ? nullptr : &found->second;
}

} // namespace Fendrel
