/*
 * Builds one flat parameter table by repeating the tap rows for each tap, and owns the numbered
 * texts to which their descriptors point.
 */
#include "effects-library/delays/taps/TapParameterTable.h"

namespace Nimb::T7M {

TapParameterTable::TapParameterTable(Rows leading, Rows tapRows, std::span<const float> tapDefaults, Rows trailing)
    : table(leading.begin(), leading.end()) {
    for (std::size_t index = 0; index < tapDefaults.size(); ++index) {
        // With five rows a tap, index 7 gives tap 2 and row 2.
        const std::size_t tapNumber = index / tapRows.size() + 1;
        kvParameterDescriptor& row = table.emplace_back(tapRows[index % tapRows.size()]);
        row.id = numbered(row.id, tapNumber);
        row.name = numbered(row.name, tapNumber);
        row.defaultValue = tapDefaults[index];
    }
    table.insert(table.end(), trailing.begin(), trailing.end());
}

const char* TapParameterTable::numbered(const char* pattern, std::size_t tapNumber) {
    // List nodes never move, so pointers handed out earlier survive later additions.
    std::string& text = texts.emplace_front(pattern);
    // A pattern without '#' makes replace throw.
    return text.replace(text.find('#'), 1, std::to_string(tapNumber)).c_str();
}

} // namespace Nimb::T7M
