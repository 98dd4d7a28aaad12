// The parameter table of a delay with several taps, whose rows are declared once for all of them. Built at start-up.
#pragma once

#include "effects-library/framework/kvDSP.h"

#include <forward_list>
#include <string>
#include <vector>

namespace Nimb::T7M {

class TapParameterTable {
public:
    using Rows = std::span<const kvParameterDescriptor>;

    /// The table is `leading`, then `tapRows` for each tap with its number in place of '#', then `trailing`.
    /// `tapDefaults` holds the defaults of the taps' rows, tap by tap.
    TapParameterTable(Rows leading, Rows tapRows, std::span<const float> tapDefaults, Rows trailing = {});
    TapParameterTable(const TapParameterTable&) = delete;
    TapParameterTable& operator=(const TapParameterTable&) = delete;

    Rows rows() const { return table; }

private:
    const char* numbered(const char* pattern, std::size_t tapNumber);

    std::vector<kvParameterDescriptor> table;
    std::forward_list<std::string> texts;
};

} // namespace Nimb::T7M
