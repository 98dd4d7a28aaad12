// Two or four samples in one SSE register, so that a kernel written for one channel runs them all. Any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <emmintrin.h>

template <typename Element, int Lanes>
class VSimd;

/// Lane 0 is left and lane 1 right. With two lanes, the upper two are computed along and never read.
///
/// It asks only for the register's own alignment: MinGW cannot align stack values to more.
template <int Lanes>
class VSimd<float, Lanes> {
    static_assert(Lanes == 2 || Lanes == 4);

public:
    VSimd() = default;

    /// Implicit, so that scalars mix freely with stereo values.
    VSimd(float both) : lanes(_mm_set1_ps(both)) {}
    VSimd(float left, float right) : lanes(_mm_setr_ps(left, right, 0.0f, 0.0f)) {}
    VSimd(float first, float second, float third, float fourth) requires(Lanes == 4)
        : lanes(_mm_setr_ps(first, second, third, fourth)) {}

    static VSimd load(const float* fourFloats) { return VSimd(_mm_loadu_ps(fourFloats)); }
    void store(float* fourFloats) const { _mm_storeu_ps(fourFloats, lanes); }
    std::array<float, 4> toArray() const {
        std::array<float, 4> values{};
        store(values.data());
        return values;
    }

    float left() const { return _mm_cvtss_f32(lanes); }
    float right() const { return swapped().left(); }

    /// Left and right exchanged.
    VSimd swapped() const { return VSimd(_mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(3, 2, 0, 1))); }

    friend VSimd operator+(VSimd a, VSimd b) { return VSimd(_mm_add_ps(a.lanes, b.lanes)); }
    friend VSimd operator-(VSimd a, VSimd b) { return VSimd(_mm_sub_ps(a.lanes, b.lanes)); }
    friend VSimd operator*(VSimd a, VSimd b) { return VSimd(_mm_mul_ps(a.lanes, b.lanes)); }
    friend VSimd operator/(VSimd a, VSimd b) { return VSimd(_mm_div_ps(a.lanes, b.lanes)); }
    VSimd operator-() const { return VSimd(_mm_xor_ps(lanes, signBits())); }

    VSimd& operator+=(VSimd other) { return *this = *this + other; }
    VSimd& operator-=(VSimd other) { return *this = *this - other; }
    VSimd& operator*=(VSimd other) { return *this = *this * other; }
    VSimd& operator/=(VSimd other) { return *this = *this / other; }

    friend VSimd abs(VSimd value) { return VSimd(_mm_andnot_ps(signBits(), value.lanes)); }
    friend VSimd min(VSimd a, VSimd b) { return VSimd(_mm_min_ps(a.lanes, b.lanes)); }
    friend VSimd max(VSimd a, VSimd b) { return VSimd(_mm_max_ps(a.lanes, b.lanes)); }

    /// As the scalar `clampTo`: NaN gives `low`.
    friend VSimd clampTo(VSimd value, VSimd low, VSimd high) { return max(min(high, value), low); }

    /// `a < b ? ifLess : otherwise` in each lane.
    friend VSimd selectIfLess(VSimd a, VSimd b, VSimd ifLess, VSimd otherwise) {
        const __m128 isLess = _mm_cmplt_ps(a.lanes, b.lanes);
        return VSimd(_mm_or_ps(_mm_and_ps(isLess, ifLess.lanes), _mm_andnot_ps(isLess, otherwise.lanes)));
    }

private:
    explicit VSimd(__m128 value) : lanes(value) {}

    static __m128 signBits() { return _mm_set1_ps(-0.0f); }

    __m128 lanes = _mm_setzero_ps();
};

namespace Fendrel::Dsp {

using Stereo = VSimd<float, 2>;
using Quad = VSimd<float, 4>;

/// Whether the lanes that are read hold numbers, none of them infinite.
template <int Lanes>
bool isFinite(VSimd<float, Lanes> value) {
    const std::array<float, 4> values = value.toArray();
    return std::all_of(values.begin(), values.begin() + Lanes, [](float lane) { return std::isfinite(lane); });
}

/// The scalar twins, for kernels that are templates on their sample type.
inline bool isFinite(float value) {
    return std::isfinite(value);
}

constexpr float selectIfLess(float a, float b, float ifLess, float otherwise) {
    return a < b ? ifLess : otherwise;
}

} // namespace Fendrel::Dsp
