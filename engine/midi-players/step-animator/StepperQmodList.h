#pragma once

// The modulation outputs that content gives a step animator. The list changes under the edit lock.

#include "engine/base/json/Value.h"

#include <span>

namespace Mvn::StepAnimator {

struct StepperQmodEntry {
    std::string name;
    /// What the output gives before the first step, and after the animator was switched off.
    float restValue = 0.0f;
    /// Whether it is shown from -100 to 100.
    bool bipolar = false;
    /// Whether every step sends the output as a controller too.
    bool ccEnabled = false;
    std::uint16_t ccNumber = 0;
};

class StepperQmodList {
public:
    std::span<const StepperQmodEntry> getEntries() const { return entries; }
    /// Null outside the list.
    const StepperQmodEntry* find(int output) const;
    std::string getValueText(int output, float value) const;

    void getState(mvnjson::value& out) const;
    void setState(const mvnjson::value& state);

private:
    std::vector<StepperQmodEntry> entries;
};

} // namespace Mvn::StepAnimator
