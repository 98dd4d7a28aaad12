/*
 * Names, numbers and stores the description of a link. The name tables are indexed by the enum
 * values, which are also the numbers in a state. Loading replaces the stored fields one by one but
 * leaves the id and the count of running links alone, since run-time links may share the model.
 */
#include "engine/base/modulation/ModulationLinkModel.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/json/Value.h"

#include <array>

namespace Fendrel {
namespace {

// In the order of LinkPolarity. A name too many doesn't compile, but a missing one leaves an empty
// name at the end.
constexpr std::array<std::string_view, ModulationLinkModel::kNumPolarities> kPolarityNames = {
    "Scaled", "Bipolar", "Center Scaled", "Reverse Scaled", "Unipolar", "Reverse Unipolar",
};

constexpr std::array<std::string_view, ModulationLinkModel::kNumShapers> kShaperNames = {
    "Linear",       "Square",       "Cubic",        "InvSquare",    "InvCubic",
    "SquareRoot",   "CubeRoot",     "Sine",         "DoubleSine",   "Quantize0025",
    "Quantize0050", "Quantize0075", "Quantize2550", "Quantize5075", "Quantize75100",
};

// Counted up before use, so the first id is 1. The increment is one atomic step, so two threads
// can't draw the same id.
std::atomic<std::uint64_t> idsTaken = 0;

LinkPolarity readPolarity(const mvnjson::value& state) {
    // Older states have a switch for "bipolar".
    if (state.contains("b"))
        return state.getBool("b") ? LinkPolarity::Bipolar : LinkPolarity::Scaled;
    // The number isn't checked here. One that names no polarity is kept and matches no case in
    // applyPolarity.
    return static_cast<LinkPolarity>(state.getInt("t"));
}

} // namespace

std::string_view ModulationLinkModel::getPolarityName(int index) {
    return Dsp::clampedEntry(kPolarityNames, index);
}

std::string_view ModulationLinkModel::getShaperName(int index) {
    return Dsp::clampedEntry(kShaperNames, index);
}

std::uint64_t ModulationLinkModel::newId() {
    return ++idsTaken;
}

void ModulationLinkModel::getState(mvnjson::value& out) const {
    out["uid"] = target;
    out["p"] = parameter.get();
    out["s"] = output.get();
    out["e"] = enabled.get();
    out["x"] = removable.get();
    out["o"] = oneShot.get();
    out["k"] = amount.get();
    out["m"] = min.get();
    out["M"] = max.get();
    out["t"] = static_cast<int>(polarity.get());
    out["ls"] = static_cast<int>(shaper.get());
    out["lsa"] = shaperAmount.get();
}

void ModulationLinkModel::setState(const mvnjson::value& state) {
    if (!state.isObject())
        return;
    // "uid" wins when a state has both keys.
    target = state.getString(state.contains("uid") ? "uid" : "d");
    parameter = state.getInt("p");
    output = state.getInt("s");
    enabled = state.getBool("e", true);
    removable = state.getBool("x", true);
    oneShot = state.getBool("o", false);
    // With amount 0 a link leaves its parameter as it is, whatever the polarity.
    amount = state.getFloat("k", 0.0f); // not the 1 of a new link
    min = state.getFloat("m", 0.0f);
    max = state.getFloat("M", 1.0f);
    polarity = readPolarity(state);
    shaper = static_cast<LinkShaper>(state.getInt("ls"));
    shaperAmount = state.getFloat("lsa", 1.0f);
}

} // namespace Fendrel
