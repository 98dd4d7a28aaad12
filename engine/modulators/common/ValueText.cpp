/*
 * Finds the text a control shows for a value, borrowed from a link's target or another module, or
 * picked from labels. A lender may borrow in its turn, so the borrowing lookups mark the asking
 * module on a chain for the thread and give up when it is already there. derive has to follow a
 * change of labelsText, since ofLabels reads the parsed array.
 */
#include "engine/modulators/common/ValueText.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/json/Parser.h"
#include "engine/modules/core/InstrumentBase.h"

#include <cmath>
#include <limits>

namespace Mvn {
namespace {

/// Marks a module as waiting for another's text. Editor and host may ask at once, so each thread has its own marks.
class Borrowing {
public:
    // The marks form a list through the stack and must end in reverse order, as local variables
    // do.
    explicit Borrowing(const MvnPlugin& module) : borrower(module), outer(std::exchange(innermost, this)) {}
    ~Borrowing() { innermost = outer; }
    Borrowing(const Borrowing&) = delete;
    Borrowing& operator=(const Borrowing&) = delete;

    // Begins at outer, because this mark would match itself.
    bool closesCircle() const {
        for (const Borrowing* each = outer; each; each = each->outer) {
            if (&each->borrower == &borrower)
                return true;
        }
        return false;
    }

private:
    static inline thread_local const Borrowing* innermost = nullptr;

    const MvnPlugin& borrower;
    const Borrowing* const outer;
};

} // namespace

std::string linkedTargetText(const MvnModulator& modulator, int output, float value) {
    // Has to live through the call: if A asks B and B asks A, the second mark for A finds the
    // first, and the text is empty.
    const Borrowing borrowing(modulator);
    return borrowing.closesCircle() ? std::string() : modulator.getLinkedTargetValue(output, value);
}

void ValueText::describe(SettingsTable& table, int control) {
    const std::string number = std::to_string(control + 1);
    table.add("d" + number, labelsText);
    table.add("dt" + number, fromLink);
    table.add("dtu" + number, moduleUid);
    table.add("dtp" + number, parameter);
}

void ValueText::derive() {
    labels = labelsText.empty() ? mvnjson::array() : mvnjson::parseOrNull(labelsText).asArray();
}

std::optional<std::string> ValueText::ofLink(const MvnModulator& owner, int output, float value) const {
    // An empty text counts as none, so the caller can try its next source.
    const std::string text = fromLink ? linkedTargetText(owner, output, value) : std::string();
    return text.empty() ? std::nullopt : std::optional(text);
}

std::optional<std::string> ValueText::ofModule(const MvnModulator& owner, float value) const {
    if (moduleUid.empty() || parameter == kNoParameter)
        return std::nullopt;
    const Borrowing borrowing(owner);
    const MvnPlugin* lender = owner.getOwnerInstrument().findModule(moduleUid);
    if (!lender || borrowing.closesCircle())
        return std::nullopt;
    // Limits the 64-bit setting before the cast, which could otherwise turn it into another index.
    const auto index = std::clamp<std::int64_t>(parameter, kNoParameter, std::numeric_limits<int>::max());
    return lender->getParameterDisplay(static_cast<int>(index), value);
}

std::optional<std::string> ValueText::ofLabels(float value) const {
    if (labels.empty())
        return std::nullopt;
    const mvnjson::value& label = labels[nearestEvenIndex(value, std::ssize(labels))];
    return label.isString() || label.isInteger() ? std::optional(label.to_str()) : std::nullopt;
}

std::string numberedOutputName(int output) {
    return 'V' + std::to_string(std::int64_t{output} + 1);
}

// With 5 positions, 0.375 lies at 1.5 and 0.625 at 2.5, and both give index 2.
int nearestEvenIndex(float value, std::int64_t count) {
    return Fendrel::Dsp::clampedIndex(std::nearbyint(value * static_cast<float>(count - 1)), count);
}

} // namespace Mvn
