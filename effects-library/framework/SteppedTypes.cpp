#include "effects-library/framework/SteppedTypes.h"

#include "effects-library/framework/NumberText.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

/// Two points for each character of `text` that agrees with `choice`, and one more when the whole choice is met.
int matchScore(std::string_view choice, std::string_view text) {
    std::size_t consumed = 0;
    for (const char wanted : choice) {
        if (wanted == ' ')
            continue;
        while (consumed < text.size() && text[consumed] == ' ')
            ++consumed;
        if (consumed == text.size() || lowerCase(text[consumed]) != lowerCase(wanted))
            return 2 * static_cast<int>(consumed);
        ++consumed;
    }
    return 2 * static_cast<int>(consumed) + 1;
}

} // namespace

kvParameterTypeInt::kvParameterTypeInt(int first, int steps, const char* unit, const char* format, int coarseStep)
    : kvParameterType(unit, format), coarseStep(coarseStep) {
    firstStep = first;
    stepCount = steps;
}

std::string kvParameterTypeInt::getValueText(float value) const {
    return stripZeroSign(printNumber(format, toStep(value)));
}

float kvParameterTypeInt::fromText(std::string_view text, float current) const {
    const float number = readNumber(text).value_or(static_cast<float>(toStep(current)));
    const auto first = static_cast<float>(firstStep);
    return fromStep(static_cast<int>(std::clamp(number, first, first + static_cast<float>(stepCount))));
}

float kvParameterTypeInt::nudge(float value, int delta, int mode) const {
    return fromStep(toStep(value) + delta * (mode == kCoarseNudge ? coarseStep : 1));
}

float kvParameterTypeOnOff::fromText(std::string_view text, float) const {
    return text.find_first_of("123456789Nn") != std::string_view::npos ? 1.0f : 0.0f;
}

kvParameterTypeString::kvParameterTypeString(std::string_view choiceList, int steps) : kvParameterTypeInt(0, 0) {
    setChoices(choiceList, steps);
}

void kvParameterTypeString::setChoices(std::string_view choiceList, int steps) {
    choices.clear();
    if (choiceList.empty() || steps == 0)
        return;
    for (std::size_t start = 0; start <= choiceList.size();) {
        const std::size_t end = std::min(choiceList.find('|', start), choiceList.size());
        choices.emplace_back(choiceList.substr(start, end - start));
        start = end + 1;
    }
    stepCount = steps < 0 ? static_cast<int>(choices.size()) - 1 : steps;
}

std::string kvParameterTypeString::getValueText(float value) const {
    const auto index = static_cast<std::size_t>(toStep(value));
    return index < choices.size() ? choices[index] : std::string();
}

float kvParameterTypeString::fromText(std::string_view text, float current) const {
    text = skipBlanks(text);
    float result = current;
    int bestScore = 0;
    for (std::size_t index = 0; index < choices.size(); ++index) {
        if (const int score = matchScore(choices[index], text); score > bestScore) {
            bestScore = score;
            result = fromStep(static_cast<int>(index));
        }
    }
    return result;
}

} // namespace Nimb::T7M
