// The storage of a delay line, a ring or a scratch block. It allocates only when its total size changes.
#pragma once

#include <vector>

namespace Nimb::T7M {

class kvSampleBuffer {
public:
    /// New storage is silent. With an unchanged total, or none, the storage and the stored sizes stay as they are, and
    /// `clearAlways` decides whether the samples do.
    void resize(int newLength, int newGuard = 0, bool clearAlways = true);
    void clear();

    int length() const { return usableLength; }
    /// The number of extra samples behind `length()`, into which the owner mirrors the first ones.
    int guard() const { return guardLength; }

    float* samples() { return storage.data(); }
    const float* samples() const { return storage.data(); }
    float& operator[](int index) { return storage[static_cast<std::size_t>(index)]; }
    float operator[](int index) const { return storage[static_cast<std::size_t>(index)]; }

    /// Copies the first `guard()` samples behind the last.
    void mirrorGuard() {
        for (int index = 0; index < guardLength; ++index)
            (*this)[usableLength + index] = (*this)[index];
    }

    /// For the owner's use. Every `resize` sets it to 0.
    int position = 0;

private:
    std::vector<float> storage;
    int usableLength = 0;
    int guardLength = 0;
};

} // namespace Nimb::T7M
