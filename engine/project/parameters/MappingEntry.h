// Carries a host value to one module parameter or link property, and back. Any thread, provided that no module or
// link is deleted meanwhile.
#pragma once

#include "engine/project/parameters/ModuleTarget.h"

#include <optional>

namespace Mvn {

/// What an entry that names a modulation link drives in it.
enum LinkProperty { kLinkEnabled, kLinkMin, kLinkMax, kLinkAmount, kLinkPolarity, kLinkShaper, kLinkShaperAmount };

/// One place that a host value goes to.
struct MappingEntry {
    bool drivesLink() const { return linkIndex >= 0; }
    bool covers(float hostValue) const { return hostValue >= inputLow && hostValue <= inputHigh; }

    float toTargetValue(float hostValue) const;
    /// Limited to 0..1.
    float toHostValue(float targetValue) const;

    /// Does nothing when the module or the link is missing.
    void write(const ModuleDirectory& directory, float hostValue) const;
    /// As a host value. Nothing when the module is missing, or is no modulator although a link is named.
    std::optional<float> read(const ModuleDirectory& directory) const;
    /// That of the module's parameter or of the link's property, not mapped back. 0 when the module is missing.
    float getTargetDefault(const ModuleDirectory& directory) const;
    /// For an entry that drives a link.
    std::string getLinkText(float hostValue) const;

    ModuleTarget target;
    /// The module's parameter index, or a `LinkProperty` when the entry drives a link.
    int parameter = 0;
    int linkIndex = -1;

    // The host values inputLow..inputHigh become outputLow..outputHigh.
    float outputLow = 0.0f;
    float outputHigh = 1.0f;
    float inputLow = 0.0f;
    float inputHigh = 1.0f;
    float inverseInputWidth = 1.0f;
};

} // namespace Mvn
