// The parameter types with a continuous range. They differ in their law, and in how they print and read a value.
#pragma once

#include "effects-library/framework/ParameterType.h"

#include <array>

namespace Nimb::T7M {

/// A straight line from `minimum` to `maximum`, which may be the smaller of the two.
class kvParameterTypeFloat : public kvParameterType {
public:
    kvParameterTypeFloat(float minimum, float maximum, const char* unit, const char* format)
        : kvParameterType(unit, format), minimum(minimum), maximum(maximum) {}

    kvParameterKind getKind() const override { return kvParameterKind::linear; }
    float toPlain(float value) const override { return minimum + (maximum - minimum) * value; }
    std::string getValueText(float value) const override;
    /// Reads a number and hands it to `fromPlain`.
    float fromText(std::string_view text, float current) const override;
    /// The normalised value whose text shows `plain`, in the type's own unit; what typing that number gives.
    float toPosition(float plain) const { return fromPlain(plain); }

protected:
    /// The normalised value for a typed number, which may lie outside the range.
    virtual float fromPlain(float plain) const;

    float minimum;
    float maximum;
};

class kvParameterTypeCutBoost : public kvParameterTypeFloat {
public:
    kvParameterTypeCutBoost(float minimum, float maximum, const char* unit = "dB", const char* format = "%+.1f");
    kvParameterKind getKind() const override { return kvParameterKind::cutBoost; }
};

class kvParameterTypePercent : public kvParameterTypeFloat {
public:
    kvParameterTypePercent(float minimum, float maximum, const char* unit = "%", const char* format = "%.0f")
        : kvParameterTypeFloat(minimum, maximum, unit, format) {}
    kvParameterKind getKind() const override { return kvParameterKind::percent; }
};

class kvParameterTypeBiPercent : public kvParameterTypeFloat {
public:
    kvParameterTypeBiPercent(float minimum, float maximum, const char* unit = "%", const char* format = "%+.0f")
        : kvParameterTypeFloat(minimum, maximum, unit, format) {}
    kvParameterKind getKind() const override { return kvParameterKind::biPercent; }
};

class kvParameterTypeSquared : public kvParameterTypeFloat {
public:
    using kvParameterTypeFloat::kvParameterTypeFloat;
    kvParameterKind getKind() const override { return kvParameterKind::squared; }
    float toPlain(float value) const override { return minimum + (maximum - minimum) * value * value; }

protected:
    float fromPlain(float plain) const override;
};

/// Squared to both sides of the middle, reaching plus and minus `maximum`.
class kvParameterTypeBiSquared : public kvParameterTypeFloat {
public:
    using kvParameterTypeFloat::kvParameterTypeFloat;
    kvParameterKind getKind() const override { return kvParameterKind::biSquared; }
    float toPlain(float value) const override;

protected:
    float fromPlain(float plain) const override;
};

class kvParameterTypePower : public kvParameterTypeFloat {
public:
    kvParameterTypePower(float minimum, float maximum, const char* unit, const char* format, float exponent)
        : kvParameterTypeFloat(minimum, maximum, unit, format), exponent(exponent) {}
    kvParameterKind getKind() const override { return kvParameterKind::power; }
    float toPlain(float value) const override;

protected:
    float fromPlain(float plain) const override;

    float exponent;
};

/// A fader in decibels whose linear gain is the square of the value, times the gain of `maximum`.
class kvParameterTypedB : public kvParameterTypeFloat {
public:
    kvParameterTypedB(float minimum, float maximum, const char* unit = "dB", const char* format = "%+.1f",
                      const char* belowMinimumText = "-Inf");
    kvParameterKind getKind() const override { return kvParameterKind::decibels; }
    float toPlain(float value) const override;
    std::string getValueText(float value) const override;

protected:
    float fromPlain(float plain) const override;

    const char* belowMinimumText;
};

/// Equal ratios for equal moves. Without a format it prints three digits and a metric prefix. It reads "1k5" as 1500.
class kvParameterTypeExp : public kvParameterTypeFloat {
public:
    kvParameterTypeExp(float minimum, float maximum, const char* unit, const char* format = nullptr);
    kvParameterKind getKind() const override { return kvParameterKind::exponential; }
    /// Runs on beyond 0..1.
    float toPlain(float value) const override;
    std::string getValueText(float value) const override;
    std::string getUnitText(float value) const override;
    float fromText(std::string_view text, float current) const override;

protected:
    float fromPlain(float plain) const override;

    float logRange;
};

/// An exponential type that shows a word, such as "Off" or "Inf", at one end.
class kvParameterTypeExpWithEndText : public kvParameterTypeExp {
public:
    struct End {
        const char* text = "Off";
        bool (*contains)(float value) = nullptr;
        bool keepsUnit = false;
    };

    kvParameterTypeExpWithEndText(float minimum, float maximum, const char* unit, const char* format, End end)
        : kvParameterTypeExp(minimum, maximum, unit, format), end(end) {}
    std::string getValueText(float value) const override;
    std::string getUnitText(float value) const override;

private:
    End end;
};

/// `Base` with its law read from a table, for parameters that are converted often on the audio thread.
template <typename Base>
class kvParameterInterpolated : public Base {
public:
    template <typename... Arguments>
    explicit kvParameterInterpolated(Arguments... arguments) : Base(arguments...) {
        for (int point = 0; point <= kSegments; ++point)
            plainTable[point] = Base::toPlain(static_cast<float>(point) / kSegments);
        plainTable.back() = plainTable[kSegments];
    }

    float toPlain(float value) const override {
        const float position = kSegments * clampUnit(value);
        const auto point = static_cast<int>(position);
        return plainTable[point] + (plainTable[point + 1] - plainTable[point]) * (position - static_cast<float>(point));
    }

private:
    static constexpr int kSegments = 100;
    std::array<float, kSegments + 2> plainTable{};
};

/// A filter's Q, 0.5 to 10. Its text follows a reciprocal law, while `toPlain` is linear.
class kvParameterTypeQ : public kvParameterTypeFloat {
public:
    kvParameterTypeQ() : kvParameterTypeFloat(0.5f, 10.0f, "", "%.2f") {}
    std::string getValueText(float value) const override;

protected:
    float fromPlain(float plain) const override;
};

/// The ratio of a compressor or an expander, 1 to 100. Its text follows a reciprocal law, while `toPlain` is linear.
class kvParameterTypeRatio : public kvParameterTypeFloat {
public:
    /// `highFormat`, if any, prints ratios from about 10 up. With a format that starts with "1:", typed text may too.
    explicit kvParameterTypeRatio(const char* format, const char* highFormat = nullptr)
        : kvParameterTypeFloat(1.0f, 100.0f, "", format), highFormat(highFormat) {}
    std::string getValueText(float value) const override;
    float fromText(std::string_view text, float current) const override;

protected:
    float fromPlain(float plain) const override;

private:
    const char* highFormat;
};

/// "L 50", "<C>", "R 50". Each side reaches half of `maximum`.
class kvParameterTypePan : public kvParameterTypeFloat {
public:
    /// `sideLetters` are those of left, centre and right.
    kvParameterTypePan(float minimum, float maximum, const char* sideLetters = "LCR", const char* unit = "")
        : kvParameterTypeFloat(minimum, maximum, unit, sideLetters) {}
    kvParameterKind getKind() const override { return kvParameterKind::pan; }
    std::string getValueText(float value) const override;
    float fromText(std::string_view text, float current) const override;
};

/// The blend of two sources, both at full level in the middle.
class kvParameterTypeStyleMix : public kvParameterTypeFloat {
public:
    kvParameterTypeStyleMix(const char* firstName, const char* secondName)
        : kvParameterTypeFloat(0.0f, 100.0f, "", "%.2f"), firstName(firstName), secondName(secondName) {}
    std::string getValueText(float value) const override;

private:
    const char* firstName;
    const char* secondName;
};

/// The left delay against the right, from "50:100" to "100:50".
class kvParameterTypeDelayRatio : public kvParameterTypeFloat {
public:
    kvParameterTypeDelayRatio() : kvParameterTypeFloat(0.0f, 100.0f, "", "%.2f") {}
    std::string getValueText(float value) const override;
    float fromText(std::string_view text, float current) const override;
};

/// 1 Hz in the middle; linear down to `minimum`, cubic up to `maximum`.
class kvParameterTypeLfoRate : public kvParameterTypeFloat {
public:
    kvParameterTypeLfoRate(float minimum, float maximum, const char* unit);
    float toPlain(float value) const override;
    std::string getValueText(float value) const override;

protected:
    float fromPlain(float plain) const override;

private:
    float slope;
    float cubic;
};

} // namespace Nimb::T7M
