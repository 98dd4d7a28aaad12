/*
 * Converts between host values and target values, and applies them to a module parameter or to a
 * property of a modulation link. Writing maps the host value forward, finds the module or its
 * links through the target, and sets the value; reading takes the reverse path. Link properties go
 * through a table of accessors, which makes each look like a number from 0 to 1. The entry's own
 * fields are not changed here, only the target's cached lookup may be.
 */
#include "engine/project/parameters/MappingEntry.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/modulation/ModulationLinksModel.h"
#include "engine/base/plugin/InternalPlugin.h"

namespace Mvn {
namespace {

using Link = Fendrel::ModulationLinkModel;
using Fendrel::Dsp::choiceIndex;

/// How a property of a link looks as a value from 0 to 1.
struct LinkAccess {
    float (*read)(const Link& link);
    void (*write)(Link& link, float value);
    std::string (*text)(float value);
    float defaultValue = 1.0f;
};

constexpr LinkAccess kEnabledAccess{
    [](const Link& link) { return link.enabled ? 1.0f : 0.0f; },
    [](Link& link, float value) { link.enabled = value > 0.5f; },
    [](float value) { return std::string(value > 0.5f ? "ON" : "OFF"); },
};

// Cuts the fraction off instead of rounding: 0.756 gives "75 %".
std::string percentText(float value) {
    return std::to_string(Fendrel::Dsp::truncateToInt(value * 100.0f)) + " %";
}

template <auto Field>
constexpr LinkAccess numberAccess(float defaultValue) {
    return {[](const Link& link) { return (link.*Field).get(); }, [](Link& link, float value) { link.*Field = value; },
            percentText, defaultValue};
}

// Spreads the choices evenly over 0 to 1: with a Count of 3 they read as 0, 0.5 and 1. Count must
// be at least 2, or the division is by zero.
template <auto Field, int Count, auto NameOf>
constexpr LinkAccess choiceAccess() {
    using Choice = decltype((std::declval<Link>().*Field).get());
    return {[](const Link& link) { return static_cast<float>((link.*Field).get()) / (Count - 1); },
            [](Link& link, float value) { link.*Field = static_cast<Choice>(choiceIndex(value, Count)); },
            [](float value) { return std::string(NameOf(choiceIndex(value, Count))); }};
}

/// By `LinkProperty`.
constexpr LinkAccess kLinkAccess[] = {
    kEnabledAccess,
    numberAccess<&Link::min>(0.0f),
    numberAccess<&Link::max>(1.0f),
    numberAccess<&Link::amount>(1.0f),
    choiceAccess<&Link::polarity, Link::kNumPolarities, &Link::getPolarityName>(),
    choiceAccess<&Link::shaper, Link::kNumShapers, &Link::getShaperName>(),
    numberAccess<&Link::shaperAmount>(1.0f),
};

// The index comes from the entry's parameter number, which may be anything, so callers have to
// check for null.
const LinkAccess* findLinkAccess(int property) {
    return property >= 0 && property < std::ssize(kLinkAccess) ? &kLinkAccess[property] : nullptr;
}

} // namespace

// Relies on inverseInputWidth being 1 / (inputHigh - inputLow). Input 0.25 to 0.75 and output 0 to
// 10 have the inverse 2, so 0.5 gives 0.25 * 10 * 2 + 0 = 5. If both inputs are equal, that one
// value gives outputLow. An output range that runs downwards works too.
float MappingEntry::toTargetValue(float hostValue) const {
    if (hostValue < inputLow)
        return outputLow;
    if (hostValue > inputHigh)
        return outputHigh;
    return (hostValue - inputLow) * (outputHigh - outputLow) * inverseInputWidth + outputLow;
}

float MappingEntry::toHostValue(float targetValue) const {
    // A constant output has no inverse, so it maps to inputLow instead of dividing by zero. With
    // input 0.25 to 0.75 and output 0 to 10, a target of 20 gives position 2 and then 1.25, which
    // is limited to 1.
    const float position = outputHigh != outputLow ? (targetValue - outputLow) / (outputHigh - outputLow) : 0.0f;
    return Fendrel::Dsp::clampUnit(position * (inputHigh - inputLow) + inputLow);
}

void MappingEntry::write(const ModuleDirectory& directory, float hostValue) const {
    if (!drivesLink()) {
        if (Fendrel::InternalPlugin* const module = target.findModule(directory))
            module->setParameter(parameter, toTargetValue(hostValue));
    } else if (const Fendrel::ModulationLinksModel* const links = target.findModulator(directory)) {
        // The link index may name no link and the parameter no property; either way nothing is
        // written.
        Link* const link = links->getLink(linkIndex);
        const LinkAccess* const access = findLinkAccess(parameter);
        if (link != nullptr && access != nullptr)
            access->write(*link, toTargetValue(hostValue));
    }
}

std::optional<float> MappingEntry::read(const ModuleDirectory& directory) const {
    if (!drivesLink()) {
        if (const Fendrel::InternalPlugin* const module = target.findModule(directory))
            return toHostValue(module->getParameter(parameter));
    } else if (const Fendrel::ModulationLinksModel* const links = target.findModulator(directory)) {
        const Link* const link = links->getLink(linkIndex);
        const LinkAccess* const access = findLinkAccess(parameter);
        // A modulator whose link or property is missing still yields a value, 0 mapped back: with
        // output 1 to 0 and input 0 to 1 that is 1.
        return toHostValue(link != nullptr && access != nullptr ? access->read(*link) : 0.0f);
    }
    return std::nullopt;
}

float MappingEntry::getTargetDefault(const ModuleDirectory& directory) const {
    const Fendrel::InternalPlugin* const module = target.findModule(directory);
    // Tested for links too, although their default comes from the table and not from the module.
    if (module == nullptr)
        return 0.0f;
    if (!drivesLink())
        return module->getParameterDefaultValue(parameter);
    const LinkAccess* const access = findLinkAccess(parameter);
    return access != nullptr ? access->defaultValue : 0.0f;
}

std::string MappingEntry::getLinkText(float hostValue) const {
    const LinkAccess* const access = findLinkAccess(parameter);
    return access != nullptr ? access->text(hostValue) : "??";
}

} // namespace Mvn
