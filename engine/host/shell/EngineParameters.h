// The parameters that the host is told of when the plug-in is constructed, long before there is a project. Once built,
// any thread may ask.
#pragma once

#include "engine/project/parameters/ParametersDescription.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Fendrel {

class MorvaneParametersDescription : public ParametersDescription {
public:
    struct Entry {
        std::string name;
        std::string shortName;
        bool automatable = true;
        /// By `Flag`.
        std::bitset<kIsSwitch + 1> flags;
        int integerMinimum = 0;
        int integerMaximum = 100;
        float floatStep = 0.01f;
        float smallFloatStep = 0.001f;
        float largeFloatStep = 0.1f;
        int integerStep = 1;
        int largeIntegerStep = 2;
        std::optional<std::int16_t> displayIndex;
    };

    int getNumParameters() const override { return static_cast<int>(entries.size()); }
    std::string getParameterName(int index) const override;
    bool canBeAutomated(int index) const override;
    bool hasFlag(int index, int flag) const override;

    /// Null for an index outside the list.
    const Entry* findEntry(int index) const;

protected:
    std::vector<Entry> entries;
};

} // namespace Fendrel

namespace Mvn {

class EngineParameters : public Fendrel::MorvaneParametersDescription {
public:
    EngineParameters() = default;
    /// Reads "parameters.json" of the content at that path. What is missing is reported, and leaves the list empty.
    explicit EngineParameters(const std::string& contentPath);

    /// Takes what the text yields, even when it is faulty. Answers the parser's error, which is empty on success.
    std::string parse(std::string_view text);
};

} // namespace Mvn
