#pragma once

// Value texts that settings choose for a control: that of a linked target, that of another module's parameter, or one
// of a list of labels. Not for the audio thread.

#include "engine/modules/kinds/MvnModulator.h"

#include <optional>

namespace Mvn {

/// `getLinkedTargetValue`, but empty where links lead back to a module that is already asking.
std::string linkedTargetText(const MvnModulator& modulator, int output, float value);

/// The settings "d", "dt", "dtu" and "dtp" of one control.
struct ValueText {
    static constexpr std::int64_t kNoParameter = -1;

    /// The text of a JSON array.
    std::string labelsText;
    bool fromLink = false;
    std::string moduleUid;
    std::int64_t parameter = kNoParameter;
    mvnjson::array labels;

    /// The keys end in the control's number, counted from 1.
    void describe(SettingsTable& table, int control);
    void derive();

    // Each of the three has a text or none. A module tries them in turn.

    std::optional<std::string> ofLink(const MvnModulator& owner, int output, float value) const;
    std::optional<std::string> ofModule(const MvnModulator& owner, float value) const;
    std::optional<std::string> ofLabels(float value) const;
};

/// "V1" for output 0, and so on.
std::string numberedOutputName(int output);

/// The nearest of `count` positions spread over 0..1. Unlike `choiceIndex`, a tie goes to the even one.
int nearestEvenIndex(float value, std::int64_t count);

} // namespace Mvn
