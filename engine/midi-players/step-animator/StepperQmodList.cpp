/*
 * Keeps the table of modulation outputs and converts it to and from JSON. The stepper and its
 * processor walk it by calling find with rising numbers until it answers null, so the order of the
 * table is the numbering of the outputs and of a step's qmods.
 */
#include "engine/midi-players/step-animator/StepperQmodList.h"

#include "dsp/maths/Clamp.h"

namespace Mvn::StepAnimator {

const StepperQmodEntry* StepperQmodList::find(int output) const {
    return output >= 0 && output < std::ssize(entries) ? &entries[output] : nullptr;
}

std::string StepperQmodList::getValueText(int output, float value) const {
    const StepperQmodEntry* const entry = find(output);
    // A bipolar 0.25 becomes -0.5 and shows as -50, a unipolar one as 25. An output outside the
    // list counts as unipolar.
    const float shown = entry && entry->bipolar ? 2.0f * value - 1.0f : value;
    return std::to_string(Fendrel::Dsp::truncateTo(shown * 100.0f, -100, 100));
}

void StepperQmodList::getState(mvnjson::value& out) const {
    mvnjson::array table;
    for (const StepperQmodEntry& entry : entries) {
        table.emplace_back(mvnjson::object{{"name", entry.name},
                                           {"value", entry.restValue},
                                           {"bipolar", entry.bipolar},
                                           {"ccEnabled", entry.ccEnabled},
                                           {"ccnum", entry.ccNumber}});
    }
    // Sets this one key and leaves the rest of the object alone.
    out["qmod_table"] = std::move(table);
}

void StepperQmodList::setState(const mvnjson::value& state) {
    // Pointers from find are invalid after this.
    entries.clear();
    for (const mvnjson::value& stored : state.getArray("qmod_table")) {
        // Content names the controller by one key, and saved states by another.
        const int controller = stored.getInt("ccNumber", stored.getInt("ccnum", 1));
        // ccNumber wins when both keys are there, and 1 is used when neither is.
        entries.push_back({.name = stored.getString("name"),
                           .restValue = stored.getFloat("value"),
                           .bipolar = stored.getBool("bipolar"),
                           .ccEnabled = stored.getBool("ccEnabled"),
                           .ccNumber = static_cast<std::uint16_t>(controller)});
    }
}

} // namespace Mvn::StepAnimator
