// A fifth-order crossover made of two allpass paths. Its bands add up to a flat magnitude.
#pragma once

namespace Nimb::T7M {

class kvAllpassSplitter {
public:
    struct Bands {
        float low;
        float high;
    };

    /// Clears the state and returns the crossover to a quarter of the sample rate.
    void reset() { *this = {}; }
    /// As a fraction of the Nyquist frequency. It takes effect at once.
    void setFrequency(float frequency);

    /// Takes the whole sample: each band has unity gain where it passes.
    Bands tick(float sample) {
        const double input = 0.5 * sample + kAntiDenormalOffset;
        const double previousB = pathB.output1;
        const double a = pathA.tick(input, input1, input2);
        const double b = pathB.tick(input, input1, input2);
        outputC = pole * (outputC - b) + previousB;
        input2 = input1;
        input1 = input;
        return {static_cast<float>(a + outputC), static_cast<float>(a - outputC)};
    }

private:
    static constexpr double kAntiDenormalOffset = -1e-10;

    /// A second-order allpass: one branch of a half-band filter, warped to the crossover frequency.
    struct Path {
        void warp(double pole);
        double tick(double input, double previous1, double previous2) {
            const double output = c1 * (output1 - previous1) + previous2 + c2 * (output2 - input);
            output2 = output1;
            output1 = output;
            return output;
        }

        double prototype;
        double c1 = 0.0;
        double c2 = -prototype;
        double output1 = 0.0;
        double output2 = 0.0;
    };

    Path pathA{0.1489};
    Path pathB{0.6017};
    double pole = 0.0;
    double input1 = 0.0;
    double input2 = 0.0;
    double outputC = 0.0;
};

} // namespace Nimb::T7M
