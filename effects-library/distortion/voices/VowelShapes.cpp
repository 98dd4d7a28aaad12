#include "effects-library/distortion/voices/VowelShapes.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "effects-library/blocks/filters/Lpc.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

constexpr float kLatticeRateHz = 14700.0f;

constexpr VowelShape kFirstShape = {0.101588f,
                                    {-0.660043f, -0.90697f, 0.120793f,  0.410392f,  0.107691f,  0.335942f, 0.004782f,
                                     -0.053526f, -0.21519f, -0.039293f, -0.057441f, 0.169552f,  0.063175f, 0.188457f,
                                     0.205006f,  0.013061f, 0.055f,     0.0252f,    -0.096822f, -0.058245f}};

constexpr float kGains[kVowelShapeCount] = {
    0.1016f, 0.1032f, 0.1023f, 0.1032f, 0.1381f, 0.1081f, 0.1314f, 0.1395f, 0.132f,  0.2048f, 0.2471f,
    0.4158f, 0.4131f, 0.4289f, 0.4813f, 0.5748f, 0.704f,  0.6964f, 0.8084f, 0.6455f, 0.6475f, 0.5631f,
    0.6528f, 0.4642f, 0.416f,  0.4645f, 0.4537f, 0.4467f, 0.5545f, 0.5663f, 0.5567f, 0.6732f, 0.585f,
    0.5093f, 0.4198f, 0.3313f, 0.2667f, 0.1895f, 0.172f,  0.1346f, 0.1761f, 0.1149f};

constexpr float kLowestReflection = -0.907f;
constexpr float kHighestReflection = 0.754f;

constexpr int kFormants = 4;
constexpr int kVowels = 12;
constexpr float kFormantsHz[kVowels][kFormants] = {
    {210, 870, 2240, 3300},  // OO, as in "boot"
    {440, 1020, 2240, 3300}, // OU, "could"
    {570, 840, 2410, 3300},  // AU, "caught"
    {730, 1090, 2440, 3400}, // AH, "father"
    {760, 1400, 2450, 3400}, // AA, "baa"
    {660, 1720, 2410, 3500}, // AE, "bat"
    {400, 2050, 2650, 3500}, // EA, "break"
    {270, 2290, 3010, 3700}, // EE, "beet"
    {530, 1840, 2480, 3500}, // EH, "bet"
    {490, 1350, 1690, 3300}, // ER, "bird"
    {640, 1190, 2390, 3300}, // UH, "but"
    {450, 800, 2600, 3300},  // OH, "boat"
};
constexpr float kBandwidthsHz[kFormants] = {70, 90, 130, 180};
constexpr float kPowerShares[kFormants] = {0.55f, 0.33f, 0.09f, 0.03f};

using Autocorrelation = std::array<float, VowelShape::kOrder + 1>;

/// Of a voice of power 1 at this step of the cycle: a decaying cosine for each formant.
Autocorrelation voiceAt(int step) {
    const int vowel = step * kVowels / kVowelShapeCount;
    const float towardsNext = static_cast<float>(step * kVowels % kVowelShapeCount) / kVowelShapeCount;
    Autocorrelation voice{};
    for (int formant = 0; formant < kFormants; ++formant) {
        const float centreHz =
            Fendrel::Dsp::blend(kFormantsHz[vowel][formant], kFormantsHz[(vowel + 1) % kVowels][formant], towardsNext);
        for (std::size_t lag = 0; lag < voice.size(); ++lag) {
            const float seconds = static_cast<float>(lag) / kLatticeRateHz;
            voice[lag] += kPowerShares[formant] * std::exp(-Fendrel::Dsp::kPi * kBandwidthsHz[formant] * seconds) *
                          std::cos(Fendrel::Dsp::kTwoPi * centreHz * seconds);
        }
    }
    return voice;
}

// A lattice's gain is the mean level of its spectrum. So the higher the gain, the more breath noise the voice is
// given, which keeps the formants of all vowels about equally loud. It gets more where a coefficient is too extreme.
VowelShape deriveShape(int step) {
    VowelShape shape{.gain = kGains[step]};
    Autocorrelation voice = voiceAt(step);
    const auto isModerate = [](float reflection) {
        return reflection >= kLowestReflection && reflection <= kHighestReflection;
    };
    float breath = shape.gain * shape.gain;
    do {
        voice[0] = 1.0f + breath;
        kvLpc::reflectionFromAutocorrelation(shape.reflections, voice);
        breath *= 1.1f;
    } while (!std::ranges::all_of(shape.reflections, isModerate));
    return shape;
}

std::array<VowelShape, kVowelShapeCount> deriveShapes() {
    std::array<VowelShape, kVowelShapeCount> shapes = {kFirstShape};
    for (int step = 1; step < kVowelShapeCount; ++step)
        shapes[step] = deriveShape(step);
    return shapes;
}

} // namespace

const std::array<VowelShape, kVowelShapeCount> kVowelShapes = deriveShapes();

} // namespace Nimb::T7M
