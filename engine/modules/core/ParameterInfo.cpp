/*
 * Turns normalised values into shared texts and factors, and content paths into display names. A
 * multiplier and its text come from the same table row, so they cannot disagree.
 */
#include "engine/modules/core/ParameterInfo.h"

#include "dsp/maths/Clamp.h"

namespace Mvn {
namespace {

using Fendrel::Dsp::choiceEntry;

struct Multiplier {
    float rate;
    const char* text;
};

// Nine entries lie 0.125 apart: 0.5 picks "x1" and 0.625 picks "x2".
constexpr Multiplier kMultipliers[] = {
    {0.0625f, "/16"}, {0.125f, "/8"}, {0.25f, "/4"}, {0.5f, "/2"},   {1.0f, "x1"},
    {2.0f, "x2"},     {4.0f, "x4"},   {8.0f, "x8"},  {16.0f, "x16"},
};

constexpr std::string_view kSeparators = "/\\";

std::string_view withoutExtension(std::string_view path) {
    // A dot counts only after the last separator, so "v1.2/Big" stays whole.
    const std::size_t last = path.find_last_of("./\\");
    return last != std::string_view::npos && path[last] == '.' ? path.substr(0, last) : path;
}

std::string_view withoutOrderPrefix(std::string_view element) {
    // Digits must be followed by a hyphen: "01-Halls" becomes "Halls", while "808 Kick" and "123"
    // are kept.
    const std::size_t digits = element.find_first_not_of("0123456789");
    const bool ordered = digits != 0 && digits != std::string_view::npos && element[digits] == '-';
    return ordered ? element.substr(digits + 1) : element;
}

} // namespace

std::string onOffText(float value) {
    return isOn(value) ? "ON" : "OFF";
}

ParameterText choiceText(std::vector<std::string> labels) {
    return [labels = std::move(labels)](float value) { return choiceEntry(labels, value); };
}

float rateMultiplier(float value) {
    return choiceEntry(kMultipliers, value).rate;
}

std::string rateMultiplierText(float value) {
    return choiceEntry(kMultipliers, value).text;
}

float timeMultiplier(float value) {
    return 1.0f / rateMultiplier(value);
}

std::string fileDisplayName(std::string_view path) {
    std::string name;
    for (std::string_view rest = withoutExtension(path);;) {
        const std::size_t end = rest.find_first_of(kSeparators);
        name += withoutOrderPrefix(rest.substr(0, end));
        if (end == std::string_view::npos)
            return name;
        // Either separator comes out as a slash, so "02-Rooms\1-Small.wav" gives "Rooms/Small".
        name += '/';
        rest.remove_prefix(end + 1);
    }
}

} // namespace Mvn
