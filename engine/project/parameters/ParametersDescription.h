// The list of parameters that the host sees. Any thread may ask it.
#pragma once

#include <string>

namespace Fendrel {

class ParametersDescription {
public:
    /// The properties that `hasFlag` asks for.
    enum Flag { kUsesIntegerRange, kUsesFloatSteps, kUsesIntegerSteps, kUsesDisplayIndex, kIsSwitch };

    virtual ~ParametersDescription() = default;

    virtual int getNumParameters() const = 0;

    // An index outside the list gives the empty text or false.
    virtual std::string getParameterName(int index) const = 0;
    virtual bool canBeAutomated(int index) const = 0;
    virtual bool hasFlag(int index, int flag) const = 0;
};

} // namespace Fendrel
