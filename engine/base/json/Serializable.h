// The state interface of everything that persists. A class writes its state into a JSON value and reads it back; this
// base turns that into text, plain or compressed, and into files. It runs on whichever thread the class allows.
#pragma once

#include "engine/base/json/Value.h"

#include <functional>

namespace Fendrel {

/// A class that overrides `setState` adds `using Serializable::setState;` to keep the text forms in sight.
class Serializable {
public:
    using Filter = std::function<void(mvnjson::value&)>;

    virtual ~Serializable() = default;

    /// Writes the members of the state into `out`.
    virtual void getState(mvnjson::value& out) = 0;
    /// Answers whether the state was acceptable.
    virtual bool setState(const mvnjson::value& state) = 0;

    std::string getStateAsString(bool compressed = false);

    /// Loads a JSON text or its zlib stream. False when it is empty, does not inflate, does not parse or is refused.
    bool setState(const std::string& text) { return setStateFiltered(text, {}); }
    bool setState(const char* text) { return setState(std::string(text)); }
    /// The same; `filter` may change the parsed value before the class sees it.
    bool setStateFiltered(std::string_view text, const Filter& filter);

    /// Answers whether the whole state was written. A failure leaves the old file as it was. Paths are UTF-8.
    virtual bool saveToFile(const std::string& path, bool compressed);
    /// Loads a file of JSON text, as `saveToFile` writes it uncompressed. False, and nothing heard, for a file that
    /// does not parse, a compressed one included.
    virtual bool loadFromFile(const std::string& path);

    /// Reads a JSON text or its zlib stream as `setState` does. False, and `out` unspecified, when it is empty, does
    /// not inflate or does not parse; the parser's message then goes to `parseError`, when given.
    static bool parse(std::string_view text, mvnjson::value& out,
                      const std::function<void(const std::string&)>& parseError = {});

    /// The text of a value, or that text as a zlib stream, which begins with 'x' as no JSON text does.
    static std::string serialize(const mvnjson::value& json, bool compressed);

    /// Hands every string that is stored under one of the keys, at any depth, to `callback`, which may change it.
    static void updateValueForKeys(mvnjson::value& json, const std::vector<std::string>& keys,
                                   const std::function<void(std::string&)>& callback);

protected:
    /// Hears the parser's message when a text does not parse.
    virtual void jonParseError(const std::string& /*message*/) {}
};

} // namespace Fendrel
