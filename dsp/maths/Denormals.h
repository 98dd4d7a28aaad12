// Keeps decaying signals out of the denormal range, where the processor is many times slower. Any thread.
#pragma once

#include <xmmintrin.h>

namespace Fendrel::Dsp {

/// Far below anything audible, far above the denormal range.
inline constexpr float kDenormalGuard = 1e-24f;

/// For filter states and coefficients, whose products must stay out of that range too.
inline constexpr float kCoarseDenormalGuard = 1e-18f;

/// Rounds to 0 whatever is too small to register beside `guard`.
template <typename Sample>
constexpr Sample flushDenormal(Sample value, float guard = kDenormalGuard) {
    return (value + guard) - guard;
}

/// Whether `x * 1` gives back `x` on the calling thread for every `x` that is the result of arithmetic, as it does in
/// every mode but one: denormal operands read as 0 while denormal results are kept.
inline bool multiplyingResultsByOneKeepsThem() {
    constexpr unsigned kDenormalsAreZero = 0x40;
    const unsigned mode = _mm_getcsr();
    return (mode & _MM_FLUSH_ZERO_ON) != 0 || (mode & kDenormalsAreZero) == 0;
}

/// Whether, on the calling thread, `x + 0` gives for every finite `x` the bits of `((x - x) * 1 + x) * 1`, and that
/// sum taken again of its own result gives the result back, for every `x`. It does unless the processor rounds down,
/// where `x - x` is -0, or flushes denormal results while it reads denormal operands as they are, where a negative
/// one flushed to -0 would come back as +0.
inline bool addingZeroCopiesFullWetCrossfades() {
    constexpr unsigned kDenormalsAreZero = 0x40;
    const unsigned mode = _mm_getcsr();
    const bool flushesResultsOnly = (mode & (_MM_FLUSH_ZERO_ON | kDenormalsAreZero)) == _MM_FLUSH_ZERO_ON;
    return (mode & _MM_ROUND_MASK) != _MM_ROUND_DOWN && !flushesResultsOnly;
}

/// While it lives, the calling thread treats denormal numbers as 0 and does not trap on them.
class ScopedFlushToZero {
public:
    ScopedFlushToZero() { _mm_setcsr(_mm_getcsr() | kForcedBits); }
    ~ScopedFlushToZero() { _mm_setcsr((_mm_getcsr() & ~kForcedBits) | savedBits); }

    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    static constexpr unsigned kDenormalsAreZero = 0x40;
    static constexpr unsigned kForcedBits =
        _MM_MASK_DENORM | _MM_MASK_UNDERFLOW | _MM_FLUSH_ZERO_ON | kDenormalsAreZero;

    unsigned savedBits = _mm_getcsr() & kForcedBits;
};

} // namespace Fendrel::Dsp
