// The default of a reverb's "Mix", of which each class has one for all its instances. A host that uses its reverbs as
// send effects raises it to fully wet with the command `kSendSettingCommand`. Any thread.
#pragma once

#include "effects-library/framework/kvDSP.h"

namespace Nimb::T7M {

class MixDefault {
public:
    explicit constexpr MixDefault(int mixIndex) : mixIndex(mixIndex) {}

    /// Answers whether `code` is the command. It also makes `effect` itself fully wet.
    bool handleCommand(int code, kvDSP& effect) {
        if (code != kSendSettingCommand)
            return false;
        fullyWet = true;
        effect.setParameter(mixIndex, 1.0f);
        return true;
    }

    /// Goes back to the default of the class's table.
    void restore() { fullyWet = false; }

    std::optional<kvParameterDescriptor> appliedTo(std::optional<kvParameterDescriptor> row) const {
        if (row && row->index == mixIndex && fullyWet)
            row->defaultValue = 1.0f;
        return row;
    }

private:
    const int mixIndex;
    std::atomic<bool> fullyWet = false;
};

} // namespace Nimb::T7M
