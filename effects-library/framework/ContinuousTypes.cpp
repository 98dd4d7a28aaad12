/*
 * Turns parameter positions from 0 to 1 into plain values, display text and units, and turns plain
 * values or typed text back into positions. Many types pair a law, in toPlain or getValueText,
 * with its inverse in fromPlain or fromText, so a change to one side needs the matching change to
 * the other. Typed text is parsed first, and several types then hand the number to fromPlain,
 * which limits it to the range. The exponential types also share helpers that scale by metric
 * prefixes.
 */
#include "effects-library/framework/ContinuousTypes.h"

#include "effects-library/framework/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Nimb::T7M {
namespace {

// Neighbours differ by a factor of 1000, in rising order. Reading compares a single character, so
// a prefix must stay one character long and unique.
constexpr const char* kMetricPrefixes[] = {"p", "n", "u", "m", "", "k", "M", "G", "T"};
/// The position of the empty prefix, and so the number of prefixes to each side of it.
constexpr int kNoPrefix = 4;

/// A level type's position is the square root of its gain below the top: 40 dB for each decade of the position, and
/// its reciprocal. Positions this close to 0 read as the floor's decibels.
constexpr float kDecibelsPerDecade = 40.0f;
constexpr float kDecadesPerDecibel = 0.025f;
constexpr float kSilentPosition = 1e-20f;
constexpr float kSilentDecibels = -200.0f;
/// A Q's reciprocal falls linearly from 2 by this over the range, which takes the Q from 0.5 to 10.
constexpr float kReciprocalQSpan = 1.9f;
/// A ratio's reciprocal falls linearly from 1 by this over the range, which takes it from 1:1 to 100:1. From the
/// position of about 9.7:1 on, it shows in its format for high ratios.
constexpr float kReciprocalRatioSpan = 0.99f;
constexpr float kHighRatioFrom = 0.906f;
/// Typed ratios are scaled by this rounded reciprocal of the span, not divided by the span.
constexpr float kTypedRatioScale = 1.010101f;

struct MetricNumber {
    float scaled;
    const char* prefix;
};

MetricNumber toMetric(float number) {
    int prefix = kNoPrefix;
    if (number < 0.9995f) {
        for (; number < 0.9995f && prefix > 0; --prefix)
            number *= 1000.0f;
    } else {
        for (; number > 999.5f && prefix < 2 * kNoPrefix; ++prefix)
            number *= 0.001f;
    }
    return {number, kMetricPrefixes[prefix]};
}

/// The power of ten of a character that ends the whole part of a number.
std::optional<int> markerExponent(char marker) {
    if (marker == '.' || marker == ',')
        return 0;
    for (int prefix = 0; prefix <= 2 * kNoPrefix; ++prefix) {
        // The empty prefix is skipped because its first character is the terminator, which would
        // match a zero character in the text.
        if (prefix != kNoPrefix && kMetricPrefixes[prefix][0] == marker)
            return 3 * (prefix - kNoPrefix);
    }
    return std::nullopt;
}

/// Reads "2.2k" and "2k2" alike, and passes over every other character. Answers 0 for a text without digits.
double readMetric(std::string_view text) {
    double number = 0.0;
    // A weight of 0 means that the whole part is still being read; multiplying it by 0.1 leaves it
    // 0. A marker sets it to 0.1, so in "2k2" the second 2 adds 0.2 and the scale of 1000 makes
    // 2200. A minus sign is passed over like any other character.
    double decimalWeight = 0.0;
    double scale = 1.0;
    for (const char character : text) {
        if (character >= '0' && character <= '9') {
            const int digit = character - '0';
            number = decimalWeight > 0.0 ? number + digit * decimalWeight : number * 10.0 + digit;
            decimalWeight *= 0.1;
        } else if (const auto exponent = markerExponent(character)) {
            scale *= std::pow(10.0, *exponent);
            decimalWeight = 0.1;
        }
    }
    return number * scale;
}

} // namespace

std::string kvParameterTypeFloat::getValueText(float value) const {
    const std::string text = printNumber(format, toPlain(value));
    // Only a range that reaches below zero can round to a negative zero. The smaller end is looked
    // up because a range may run downwards.
    return std::min(minimum, maximum) < 0.0f ? stripZeroSign(text) : text;
}

float kvParameterTypeFloat::fromText(std::string_view text, float current) const {
    const auto number = readNumber(text);
    return number ? fromPlain(*number) : current;
}

float kvParameterTypeFloat::fromPlain(float plain) const {
    // An empty range would divide by zero. A falling range works, as both differences change sign:
    // 7.5 in 10 to 0 gives 0.25.
    return minimum == maximum ? 0.0f : clampUnit((plain - minimum) / (maximum - minimum));
}

kvParameterTypeCutBoost::kvParameterTypeCutBoost(float minimum, float maximum, const char* unit, const char* format)
    : kvParameterTypeFloat(minimum, maximum, unit, format) {
    flags = 0;
}

float kvParameterTypeSquared::fromPlain(float plain) const {
    return std::sqrt(kvParameterTypeFloat::fromPlain(plain));
}

float kvParameterTypeBiSquared::toPlain(float value) const {
    const float bipolar = 2.0f * value - 1.0f;
    return bipolar * std::abs(bipolar) * maximum;
}

float kvParameterTypeBiSquared::fromPlain(float plain) const {
    return 0.5f + std::copysign(0.5f * std::sqrt(clampUnit(std::abs(plain) / maximum)), plain);
}

float kvParameterTypePower::toPlain(float value) const {
    // A negative base with a fractional exponent would give NaN.
    return kvParameterTypeFloat::toPlain(std::pow(std::max(value, 0.0f), exponent));
}

float kvParameterTypePower::fromPlain(float plain) const {
    return std::pow(kvParameterTypeFloat::fromPlain(plain), 1.0f / exponent);
}

kvParameterTypedB::kvParameterTypedB(float minimum, float maximum, const char* unit, const char* format,
                                     const char* belowMinimumText)
    : kvParameterTypeFloat(minimum, maximum, unit, format), belowMinimumText(belowMinimumText) {
    flags = 0;
}

float kvParameterTypedB::toPlain(float value) const {
    return value < kSilentPosition ? kSilentDecibels : kDecibelsPerDecade * std::log10(value) + maximum;
}

std::string kvParameterTypedB::getValueText(float value) const {
    const float decibels = toPlain(value);
    return decibels < minimum ? belowMinimumText : stripZeroSign(printNumber(format, decibels));
}

// The top of the range is position 1, and 40 dB below it is 0.1. The minimum itself does not land
// on 0: with a range of -60 to 0 dB it gives about 0.03, and the positions under that show the
// text for levels below the minimum.
float kvParameterTypedB::fromPlain(float plain) const {
    return plain < minimum ? 0.0f : std::pow(10.0f, (std::min(plain, maximum) - maximum) * kDecadesPerDecibel);
}

// Both ends must be non-zero, of the same sign and different, since the logarithm of their
// quotient is taken here and later divided by. From 20 to 20000, position 0.5 gives about 632.
kvParameterTypeExp::kvParameterTypeExp(float minimum, float maximum, const char* unit, const char* format)
    : kvParameterTypeFloat(minimum, maximum, unit, format), logRange(std::log(maximum / minimum)) {}

float kvParameterTypeExp::toPlain(float value) const {
    return minimum * std::exp(value * logRange);
}

std::string kvParameterTypeExp::getValueText(float value) const {
    if (format != nullptr)
        return printNumber(format, toPlain(value));
    const float scaled = toMetric(toPlain(value)).scaled;
    // Keeps three significant digits. The limits lie where rounding adds a digit, so 9.996 prints
    // as 10.0 and not as 10.00.
    return printNumber(scaled >= 99.95f ? "%.0f" : scaled >= 9.995f ? "%.1f" : "%.2f", scaled);
}

// Scales the same value as getValueText does, so that the prefix matches the digits: 1500 with the
// unit "Hz" gives "1.50" and "kHz".
std::string kvParameterTypeExp::getUnitText(float value) const {
    return std::string(format != nullptr ? "" : toMetric(toPlain(value)).prefix) + unit;
}

float kvParameterTypeExp::fromText(std::string_view text, float current) const {
    // Without this, the unit "ms" would read as a prefix.
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    // With the unit "s", "50ms" loses only its s, and the m that is left scales 50 to 0.05.
    if (const std::string_view ownUnit = unit; text.ends_with(ownUnit))
        text.remove_suffix(ownUnit.size());

    const double number = readMetric(text);
    // Zero has no logarithm, so it counts as unreadable, as does a text without digits. The
    // negated test also catches NaN.
    if (!(number > 0.0))
        return current;
    // Converting a double beyond the float range would be undefined, so it is capped first.
    return fromPlain(static_cast<float>(std::min<double>(number, std::numeric_limits<float>::max())));
}

float kvParameterTypeExp::fromPlain(float plain) const {
    const float lowest = std::min(minimum, maximum);
    const float highest = std::max(minimum, maximum);
    // People type "5" for 5 kHz and "50" for 50 ms, so a number outside the range gets a second chance.
    if (plain < lowest || plain > highest) {
        // In 20 to 20000, 5 becomes 5000 and is accepted. 0.005 becomes 5, which is still too low,
        // so the original number is clamped to 20.
        const float retried = plain < lowest ? plain * 1000.0f : plain / 1000.0f;
        plain = retried >= lowest && retried <= highest ? retried : std::clamp(plain, lowest, highest);
    }
    return clampUnit(std::log(plain / minimum) / logRange);
}

std::string kvParameterTypeExpWithEndText::getValueText(float value) const {
    return end.contains(value) ? end.text : kvParameterTypeExp::getValueText(value);
}

std::string kvParameterTypeExpWithEndText::getUnitText(float value) const {
    return end.contains(value) && !end.keepsUnit ? "" : kvParameterTypeExp::getUnitText(value);
}

// The law is fixed by the constants, so changing minimum or maximum does not change this text.
// Position 0.5 shows 1 / 1.05, about 0.95.
std::string kvParameterTypeQ::getValueText(float value) const {
    return printNumber(format, 1.0f / (2.0f - kReciprocalQSpan * value));
}

float kvParameterTypeQ::fromPlain(float plain) const {
    // With a positive minimum, the first test also keeps zero away from the division. A Q of 1
    // gives 1 / 1.9, about 0.53.
    return plain < minimum ? 0.0f : clampUnit((2.0f - 1.0f / plain) / kReciprocalQSpan);
}

std::string kvParameterTypeRatio::getValueText(float value) const {
    const bool high = highFormat != nullptr && value > kHighRatioFrom;
    return printNumber(high ? highFormat : format, 1.0f / (1.0f - kReciprocalRatioSpan * value));
}

float kvParameterTypeRatio::fromText(std::string_view text, float current) const {
    constexpr std::string_view kPrefix = "1:";
    text = skipBlanks(text);
    // Drops the "1:" so that "1:4" is read as 4, which gives 0.75 times the scale, about 0.758.
    if (std::string_view(format).starts_with(kPrefix) && text.starts_with(kPrefix))
        text.remove_prefix(kPrefix.size());
    const auto ratio = readNumber(text);
    if (!ratio)
        return current;
    if (*ratio < minimum)
        return 0.0f;
    if (*ratio > maximum)
        return 1.0f;
    return clampUnit((1.0f - 1.0f / *ratio) * kTypedRatioScale);
}

float kvParameterTypeRatio::fromPlain(float plain) const {
    return plain < minimum ? 0.0f : clampUnit((1.0f - 1.0f / plain) / kReciprocalRatioSpan);
}

// The format holds three characters: left, centre and right. The maximum spans both sides, so with
// 100 each side runs to 50, and position 0.25 shows 25 with the left letter. Positions that round
// to 0 show the centre too.
std::string kvParameterTypePan::getValueText(float value) const {
    const auto amount = static_cast<int>(std::lround(std::abs(clampUnit(value) - 0.5f) * maximum));
    if (amount == 0)
        return {'<', format[1], '>'};
    return format[value <= 0.5f ? 0 : 2] + printNumber(" %d", amount);
}

// The current position is ignored: a text without a number goes to the centre. With "LCR" as the
// format and a maximum of 100, "L 30" gives 0.5 - 0.3 = 0.2.
float kvParameterTypePan::fromText(std::string_view text, float) const {
    text = skipBlanks(text);
    if (text.empty())
        return 0.5f;
    const bool left = text[0] == '-' || lowerCase(text[0]) == lowerCase(format[0]);
    // A bare number has no side letter to pass over.
    const float amount = readNumber(left ? text.substr(1) : text).value_or(readNumber(text.substr(1)).value_or(0.0f));
    const float distance = std::clamp(amount / maximum, 0.0f, 0.5f);
    return left ? 0.5f - distance : 0.5f + distance;
}

// Both shares are full at the centre, and each side fades only the other one: 0.25 shows 100% and
// 50%, 0.75 shows 50% and 100%.
std::string kvParameterTypeStyleMix::getValueText(float value) const {
    const float first = value < 0.5f ? 100.0f : 100.0f - (value - 0.5f) * 200.0f;
    const float second = value < 0.5f ? value * 200.0f : 100.0f;
    return firstName + printNumber(":%.0f%% ", first) + secondName + printNumber(":%.0f%%", second);
}

std::string kvParameterTypeDelayRatio::getValueText(float value) const {
    return value > 0.5f ? printNumber("100:%.0f", 150.0f - 100.0f * value)
                        : printNumber("%.0f:100", 100.0f * value + 50.0f);
}

float kvParameterTypeDelayRatio::fromText(std::string_view text, float current) const {
    const auto typedLeft = takeNumber(text);
    if (!typedLeft)
        return current;
    const float left = *typedLeft;
    const float right = text.starts_with(':') ? readNumber(text.substr(1)).value_or(100.0f) : 100.0f;
    // Catches 0:0 before the division by the larger side, and takes so small a number as the
    // position itself.
    if (std::max(left, right) <= 0.1f)
        return clampUnit(left);
    // Only the quotient counts: "100:75" and "4:3" both give 0.75. A lone "75" is read against 100
    // and gives 0.25.
    return clampUnit(left >= right ? 1.5f - right / left : left / right - 0.5f);
}

// The slope makes position 0 the minimum and the centre 1; the cubic term adds what the upper half
// still lacks to reach the maximum. For 0.1 to 10 they are 1.8 and 64.8, and position 0.75 gives 1
// + 0.25 * (1.8 + 4.05), about 2.46. The minimum must be below 1, or the inverse divides by zero.
kvParameterTypeLfoRate::kvParameterTypeLfoRate(float minimum, float maximum, const char* unit)
    : kvParameterTypeFloat(minimum, maximum, unit, "%.2f"), slope((1.0f - minimum) * 2.0f),
      cubic((maximum - (2.0f - minimum)) * 8.0f) {}

float kvParameterTypeLfoRate::toPlain(float value) const {
    const float offset = value - 0.5f;
    return 1.0f + offset * (offset < 0.0f ? slope : slope + cubic * offset * offset);
}

std::string kvParameterTypeLfoRate::getValueText(float value) const {
    const float rate = toPlain(value);
    return printNumber(rate < 9.95f ? "%.2f" : "%.1f", rate);
}

float kvParameterTypeLfoRate::fromPlain(float plain) const {
    if (plain < 1.0f)
        return clampUnit((plain - 1.0f) / slope + 0.5f);
    if (plain > maximum)
        return 1.0f;
    constexpr int kNewtonSteps = 4;
    float offset = 0.25f;
    for (int step = 0; step < kNewtonSteps; ++step) {
        const float square = offset * offset;
        // Newton's method on the upper half's cubic, divided by its derivative. For 0.1 to 10 and
        // a rate of 10, the offset goes from 0.25 to about 0.79, 0.59, 0.51 and 0.50; the final
        // clamp removes the small excess.
        offset -= (offset * (cubic * square + slope) + 1.0f - plain) / (3.0f * cubic * square + slope);
    }
    return clampUnit(offset + 0.5f);
}

} // namespace Nimb::T7M
