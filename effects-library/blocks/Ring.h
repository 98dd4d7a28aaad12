// A circular delay line that is addressed by age: position 0 is this frame, position d was position 0 d frames ago.
// Since all positions age together, one ring can hold a whole chain of delays and allpasses end to end.
#pragma once

#include "dsp/maths/Clamp.h"
#include "effects-library/blocks/SampleBuffer.h"

namespace Nimb::T7M {

class Ring {
public:
    /// Makes the ring `frames` long and silent.
    void resize(int frames) { buffer.resize(frames); }
    void clear() { buffer.clear(); }
    int length() const { return buffer.length(); }

    /// Ages every sample by a frame. The oldest one becomes position 0, ready to be overwritten.
    void advance() { buffer.position = (buffer.position > 0 ? buffer.position : length()) - 1; }
    void push(float sample) {
        advance();
        buffer[buffer.position] = sample;
    }

    /// Makes the first sample of the storage position 0 of the next frame. The samples stay where they are, so what
    /// the ring holds takes other ages.
    void restartAtStorageStart() { buffer.position = length() > 1 ? 1 : 0; }

    /// `age` runs from 0 to `length()`, which is position 0 again.
    float& operator[](int age) { return buffer[indexOf(age)]; }
    float operator[](int age) const { return buffer[indexOf(age)]; }

    /// Interpolates between two neighbours. An age outside the ring reads its nearer end.
    float readLinear(float age) const {
        age = Fendrel::Dsp::clampTo(age, 0.0f, static_cast<float>(length() - 1));
        const auto whole = static_cast<int>(age);
        const float newer = (*this)[whole];
        return newer + ((*this)[whole + 1] - newer) * (age - static_cast<float>(whole));
    }

    /// A Schroeder allpass whose delay is the stretch of the ring between two ages.
    float allpass(int writeAge, int readAge, float coefficient, float input) {
        const float output = (*this)[readAge] - coefficient * input;
        (*this)[writeAge] = input + coefficient * output;
        return output;
    }

private:
    int indexOf(int age) const {
        const int index = buffer.position + age;
        return index < length() ? index : index - length();
    }

    kvSampleBuffer buffer;
};

} // namespace Nimb::T7M
