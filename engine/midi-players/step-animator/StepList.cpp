/*
 * Reads steps from JSON, writes them back, and turns their normalised values into text, table
 * choices and semitones. A step is one flat run of floats: the seven named values in enum order,
 * then its qmods. Both constructors keep to this order, and the getters rely on it. Values stay as
 * they came in; choiceIndex, choiceEntry or clampUnit limits them at the point of use.
 */
#include "engine/midi-players/step-animator/StepList.h"

#include "engine/midi-players/NoteParameters.h"

#include <algorithm>

namespace Mvn::StepAnimator {
namespace {

using namespace Fendrel::Dsp;

struct ValueInfo {
    const char* key = "";
    float ofNewStep = 0.0f;
    /// When a stored step lacks it.
    float ifMissing = ofNewStep;
};

// The order must match StepEntry::Value, because getState indexes this table with the enum and
// findValue casts a position back to it. An entry with two strings of digits missing its last
// number uses the same value for a new step and for a missing key.
constexpr ValueInfo kValues[StepEntry::kFirstQmod] = {
    {"arpType", 0.4f, 0.0f},
    {"duration", 0.25f},
    {"length", 0.71428573f},
    {"noteType", 0.33333334f, 0.0f},
    {"stutterRate", 0.2f},
    {"transpose", 0.5f},
    {"velocity", 0.7874016f, 100.0f / 127.0f},
};

constexpr int kNumArpTypes = std::size(kArpTypes);
constexpr int kMostTranspose = 36;
/// Each step brings a module with it, so a damaged state must not ask for any number of them.
constexpr std::size_t kMostSteps = 4096;

// There are 73 choices: index 0 gives -36, index 36 gives 0 and index 72 gives 36.
int transposeOf(float value) {
    return choiceIndex(value, 2 * kMostTranspose + 1) - kMostTranspose;
}

} // namespace

StepEntry::StepEntry() {
    for (const ValueInfo& info : kValues)
        values.emplace_back(info.ofNewStep);
}

StepEntry::StepEntry(const mvnjson::value& state) {
    for (const ValueInfo& info : kValues) {
        const mvnjson::value& stored = state.get(info.key);
        values.emplace_back(stored.isNumber() ? stored.asFloat() : info.ifMissing);
    }
    // Steps from before the mark have always been converted like this, although it moves the upper types down by one.
    if (!state.get("arpTypeMax").isInteger())
        values[kArpType] = static_cast<float>(choiceIndex(values[kArpType], kNumArpTypes)) / kNumArpTypes;
    // Has to come after the named values, so that the first qmod lands at kFirstQmod.
    for (const mvnjson::value& qmod : state.getArray("qmods"))
        values.emplace_back(qmod.asFloat());
}

mvnjson::value StepEntry::getState() const {
    // The integer mark makes the constructor leave arpType alone when this state is read again.
    mvnjson::value state = mvnjson::object{{"arpTypeMax", kNumArpTypes}, {"qmods", mvnjson::array{}}};
    for (int index = 0; index < kFirstQmod; ++index)
        state[kValues[index].key] = getValue(index);
    for (int index = kFirstQmod; hasValue(index); ++index)
        state["qmods"].append(getValue(index));
    return state;
}

std::optional<StepEntry::Value> StepEntry::findValue(std::string_view key) {
    const ValueInfo* const found = std::ranges::find(kValues, key, &ValueInfo::key);
    return found != std::end(kValues) ? std::optional(static_cast<Value>(found - kValues)) : std::nullopt;
}

std::string StepEntry::getValueText(Value index, float value) {
    switch (index) {
    case kArpType:
        return choiceEntry(kArpTypes, value).name;
    case kDuration:
        // Percent of the step's time: 0.25 shows 50, and the processor turns the same value into a
        // gate of 0.5.
        return std::to_string(static_cast<int>(clampUnit(value) * 200.0f));
    case kLength:
        return choiceEntry(kLengths, value).name;
    case kNoteType:
        return choiceEntry(kNoteTypeNames, value);
    case kStutterRate:
        return choiceEntry(kStutterRates, value).name;
    case kTranspose:
        return std::to_string(transposeOf(value));
    case kVelocity:
        return std::to_string(std::max<int>(toMidiByte(value), 1));
    default:
        return {};
    }
}

void StepEntry::setValue(int index, float value) {
    if (hasValue(index))
        values[index] = value;
}

NoteType StepEntry::getNoteType() const {
    return static_cast<NoteType>(choiceIndex(getValue(kNoteType), std::size(kNoteTypeNames)));
}

int StepEntry::getTransposeSemitones() const {
    return transposeOf(getValue(kTranspose));
}

const StepEntry* StepList::getStep(int position, bool variation) const {
    if (position < 0 || position >= size())
        return nullptr;
    // Flips the lowest bit, so 4 and 5 trade places. In a list of five steps, position 4 has no
    // neighbour and plays itself.
    const int neighbour = position ^ 1;
    return &steps[variation && neighbour < size() ? neighbour : position];
}

void StepList::setState(const mvnjson::value& state) {
    const std::span stored(state.getArray("steps"));
    // Pointers from find and getStep are invalid from here on.
    steps.clear();
    for (const mvnjson::value& step : stored.first(std::min(stored.size(), kMostSteps)))
        steps.emplace_back(step);
}

} // namespace Mvn::StepAnimator
