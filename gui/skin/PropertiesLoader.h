// The keys and values of ".properties" texts. Both are plain bytes, and a key that comes again replaces its value.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace Fendrel {

class PropertiesLoader {
public:
    using Entries = std::unordered_map<std::string, std::string>;

    /// Reads "key = value" and "key: value" lines. '#' and '!' begin a comment line. In a value, a backslash escapes
    /// the next byte or continues the line.
    void parse(std::string_view text);
    /// A file that cannot be read adds nothing.
    void loadFile(const std::string& path);
    void mergeLoader(const PropertiesLoader& other);

    /// Null when the key is missing.
    const std::string* find(const std::string& key) const;
    const Entries& getEntries() const { return entries; }

private:
    Entries entries;
};

} // namespace Fendrel
