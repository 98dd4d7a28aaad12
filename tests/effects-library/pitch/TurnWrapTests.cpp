#include "effects-library/pitch/spectral/PitchShift.h"
#include "effects-library/pitch/spectral/TurnWrap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace Testing {
namespace {

using namespace Nimb::T7M;

template <typename Real>
bool sameBits(Real a, Real b) {
    return std::bit_cast<std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>>(a) ==
           std::bit_cast<std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>>(b);
}

/// Angles whose walks pass close by a power of two, some turns above each, and a run of neighbours either side.
template <typename Real>
std::vector<Real> anglesNearEdges() {
    std::vector<Real> angles;
    for (int power = 2; power <= 12; ++power)
        for (int turns = 0; (1 << power) + turns * 2 * std::numbers::pi < 4096; turns += power < 8 ? 3 : 11) {
            Real angle = static_cast<Real>((1 << power) + turns * 2 * std::numbers::pi);
            for (int step = 0; step < 32; ++step)
                angle = std::nextafter(angle, Real{0});
            for (int step = 0; step < 64; ++step) {
                angles.push_back(angle);
                angles.push_back(-angle);
                angle = std::nextafter(angle, Real{8192});
            }
        }
    return angles;
}

template <typename Real>
void expectTheLoopsBits(const std::vector<Real>& angles) {
    int differences = 0;
    for (const Real angle : angles)
        if (!sameBits(wrapTurns(angle), wrapTurnsOneByOne(angle)) && ++differences <= 5)
            ADD_FAILURE() << std::hexfloat << angle << ": " << wrapTurns(angle) << " against "
                          << wrapTurnsOneByOne(angle);
}

TEST(TurnWrap, GivesTheBitsOfATurnAtATime) {
    for (const double angle : {0.0, -0.0, std::numbers::pi, -std::numbers::pi, 2 * std::numbers::pi,
                               -4 * std::numbers::pi, 1613.0, -1613.0, 5000.0, std::nan("")})
        EXPECT_TRUE(sameBits(wrapTurns(angle), wrapTurnsOneByOne(angle)) || std::isnan(angle)) << angle;
    EXPECT_TRUE(std::isnan(wrapTurns(std::nan(""))));
    // A step from here to the edge of the binade below rounds past it, and one to exactly 0 gives +0.
    for (const float angle : {38.2831841f, -38.2831841f, -2 * std::numbers::pi_v<float>, 12.5663719f, 13.0f})
        EXPECT_TRUE(sameBits(wrapTurns(angle), wrapTurnsOneByOne(angle))) << angle;

    expectTheLoopsBits(anglesNearEdges<double>());
    expectTheLoopsBits(anglesNearEdges<float>());
    std::mt19937_64 random(29);
    std::vector<double> doubles;
    std::vector<float> floats;
    for (int index = 0; index < 50000; ++index) {
        const double angle = std::uniform_real_distribution<double>(-2100.0, 2100.0)(random);
        doubles.push_back(angle);
        floats.push_back(static_cast<float>(angle));
    }
    expectTheLoopsBits(doubles);
    expectTheLoopsBits(floats);
}

TEST(TurnWrap, FourAtATimeGivesTheBitsOfOneAtATime) {
    // Lanes within -pi..pi pass through beside walked ones; a group with a lane that the lanes cannot walk, in the
    // binade with the tie, not a number or too far out, goes one at a time, as does the remainder. The last three
    // start on odd points of the binade with the tie, whose first step rounds the other way.
    std::vector<float> angles = {0.5f,    -3.0f,  1500.25f,    -700.125f,   20.0f,         -17.5f, 2047.0f, -0.0f,
                                 9.0f,    100.0f, -1200.0f,    3.0f,        std::nanf(""), 1.0f,   2.0f,    4.0f,
                                 5000.0f, -30.0f, 31.0f,       -2.0f,       38.2831841f,   -64.0f, 1024.0f, 513.5f,
                                 -6.0f,   700.0f, 14.2831869f, -15.500001f, 15.999999f};
    std::mt19937 random(29);
    for (int index = 0; index < 40000; ++index)
        angles.push_back(index % 3 == 0 ? std::uniform_real_distribution<float>(-3.2f, 3.2f)(random)
                                        : std::uniform_real_distribution<float>(-2047.9f, 2047.9f)(random));
    std::vector<float> wrapped = angles;
    wrapTurns(std::span(wrapped));
    for (std::size_t index = 0; index < angles.size(); ++index) {
        if (!std::isnan(angles[index])) {
            ASSERT_TRUE(sameBits(wrapped[index], wrapTurnsOneByOne(angles[index]))) << index << " " << angles[index];
        }
    }
    EXPECT_TRUE(std::isnan(wrapped[12]));
}

TEST(PitchShift, MeasuresAPartialAsFromItsLeadWrappedATurnAtATime) {
    // The lead is wrapped as by the loop also where the nearest count of turns, or the rounding to float, lies
    // within a hair of going the other way: near a half turn, and where a frequency falls between two floats.
    const auto expected = [](float phase, float previousPhase, std::size_t bin) {
        const double lead =
            static_cast<double>(phase) - previousPhase - static_cast<double>(bin) * (std::numbers::pi / 2);
        return static_cast<float>(wrapTurnsOneByOne(lead) * static_cast<double>(4 / (2 * std::numbers::pi_v<float>)) +
                                  static_cast<double>(bin));
    };
    // Frequencies within a hair of half-way between two floats, where a lead taken to the nearest turn gives the
    // float beside the one that the lead wrapped a turn at a time gives.
    struct Lead {
        float phase;
        float previousPhase;
        std::size_t bin;
    };
    for (const Lead& lead : {Lead{0x1.5f5a1p+0f, 0x1.776b2ap+1f, 891}, Lead{0x1.88a2ecp-4f, 0x1.75b7fep+1f, 879},
                             Lead{0x1.167406p+0f, 0x1.adecb4p+0f, 532}, Lead{-0x1.ff125ap-15f, -0x1.d90fdp-1f, 697},
                             Lead{-0x1.3c7346p-5f, -0x1.4aea5cp+1f, 680}, Lead{0x1.f10bdp-6f, -0x1.4a19ecp+1f, 958}})
        EXPECT_TRUE(sameBits(partialFrequency(lead.phase, lead.previousPhase, lead.bin),
                             expected(lead.phase, lead.previousPhase, lead.bin)))
            << std::hexfloat << lead.phase << " " << lead.previousPhase << " " << lead.bin;

    std::mt19937 random(29);
    std::uniform_real_distribution<float> anyPhase(-std::numbers::pi_v<float>, std::numbers::pi_v<float>);
    int differences = 0;
    for (std::size_t bin = 0; bin < 1024; ++bin) {
        for (int index = 0; index < 300; ++index) {
            float phase = anyPhase(random);
            float previousPhase = anyPhase(random);
            if (index % 3 == 1) {
                // Apart by half a turn beyond the bin's advance, give or take a few floats.
                constexpr float kOffsets[] = {std::numbers::pi_v<float>, std::numbers::pi_v<float> / 2, 0.0f,
                                              -std::numbers::pi_v<float> / 2};
                previousPhase = phase - kOffsets[bin % 4];
                for (int step = index % 7; step > 0; --step)
                    previousPhase = std::nextafter(previousPhase, index % 2 == 0 ? 4.0f : -4.0f);
            }
            const float frequency = partialFrequency(phase, previousPhase, bin);
            if (!sameBits(frequency, expected(phase, previousPhase, bin)) && ++differences <= 5)
                ADD_FAILURE() << bin << " " << phase << " " << previousPhase;
        }
    }
}

} // namespace
} // namespace Testing
