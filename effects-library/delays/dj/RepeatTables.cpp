/*
 * Keeps the rhythms and pitch steps of the looping modes as constant tables and hands out views
 * into them. A rhythm is an array of hits with three lengths to cut it to: patternHits picks the
 * row, then the length, and returns that many hits from the start. The scale functions return one
 * fixed cycle of steps, or one picked from a group by a parameter value. The tables have static
 * storage and never change, so a returned view stays valid and needs no lock.
 */
#include "effects-library/delays/dj/RepeatTables.h"

#include "dsp/maths/Clamp.h"

namespace Nimb::T7M::DJ {
namespace {

using Fendrel::Dsp::choiceEntry;
using Fendrel::Dsp::clampedEntry;

// Shares of a beat.
constexpr float kTwoThirds = 0.666666f;
constexpr float kHalf = 0.5f;
constexpr float kThreeEighths = 0.375f;
// As written, a third, a half and a sixth add up to 1.000000, while three thirds come to 0.999999.
constexpr float kThird = 0.333333f;
constexpr float kQuarter = 0.25f;
constexpr float kSixth = 0.166667f;
constexpr float kEighth = 0.125f;
constexpr float kSixteenth = 0.0625f;

constexpr Hit kPattern1[] = {{kHalf},    {kQuarter}, {kQuarter}, {kHalf},    {kHalf},
                             {kQuarter}, {kQuarter}, {kQuarter}, {kQuarter}, {kHalf}};
constexpr Hit kPattern2[] = {{kHalf}, {kHalf},    {kQuarter}, {kQuarter}, {kHalf}, {kHalf},
                             {kHalf}, {kQuarter}, {kQuarter}, {kHalf},    {kHalf}, {kHalf}};
constexpr Hit kPattern3[] = {{kQuarter}, {kQuarter}, {kHalf},    {kHalf},    {kQuarter}, {kQuarter},
                             {kHalf},    {kHalf},    {kQuarter}, {kQuarter}, {kQuarter}, {kQuarter}};
// A dotted hit of 0.375 and a soft one of 0.125 together fill half a beat, which keeps the hits
// after them on the quarter grid.
constexpr Hit kPattern4[] = {{kQuarter},      {kQuarter},      {kThreeEighths}, {kEighth, 0.5f}, {kQuarter},
                             {kQuarter},      {kQuarter},      {kQuarter},      {kQuarter},      {kQuarter},
                             {kThreeEighths}, {kEighth, 0.5f}, {kQuarter},      {kQuarter},      {kQuarter},
                             {kQuarter},      {kQuarter},      {kQuarter},      {kHalf}};
constexpr Hit kPattern5[] = {{kQuarter}, {kEighth, 0.5f}, {kEighth, 0.7f}, {kQuarter},      {kQuarter}, {kHalf},
                             {kHalf},    {kQuarter},      {kEighth, 0.5f}, {kEighth, 0.7f}, {kQuarter}, {kQuarter},
                             {kHalf},    {kHalf},         {kHalf},         {kQuarter},      {kQuarter}, {kHalf}};
// Each run of four eighths swells from 0.2 to 0.8 over half a beat and leads into a full hit. The
// shortest choice stops after the first swell, so it never reaches that hit.
constexpr Hit kPattern6[] = {
    {kEighth, 0.2f},    {kEighth, 0.4f},     {kEighth, 0.6f},    {kEighth, 0.8f},     {kHalf},
    {kEighth, 0.2f},    {kEighth, 0.4f},     {kEighth, 0.6f},    {kEighth, 0.8f},     {kHalf},
    {kEighth, 0.2f},    {kEighth, 0.4f},     {kEighth, 0.6f},    {kEighth, 0.8f},     {kHalf},
    {kSixteenth, 0.1f}, {kSixteenth, 0.15f}, {kSixteenth, 0.2f}, {kSixteenth, 0.25f}, {kSixteenth, 0.5f},
    {kSixteenth, 0.6f}};
// A hit at level 0 still takes its quarter of a beat. Removing one would pull all later hits
// forward and shift what the counts cut off.
constexpr Hit kPattern7[] = {{kQuarter}, {kQuarter}, {kQuarter},       {kQuarter, 0.0f}, {kQuarter},
                             {kQuarter}, {kQuarter}, {kQuarter, 0.0f}, {kQuarter},       {kQuarter},
                             {kQuarter}, {kQuarter}, {kQuarter},       {kQuarter}};
constexpr Hit kPattern8[] = {{kQuarter}, {kHalf},    {kQuarter}, {kHalf},    {kQuarter}, {kHalf},    {kQuarter},
                             {kQuarter}, {kQuarter}, {kQuarter}, {kHalf},    {kQuarter}, {kHalf},    {kQuarter},
                             {kHalf},    {kQuarter}, {kQuarter}, {kQuarter}, {kQuarter}, {kQuarter}, {kHalf}};
constexpr Hit kPattern9[] = {
    {kHalf},          {kEighth},        {kEighth, 0.7f}, {kEighth, 0.6f}, {kEighth, 0.5f}, {kEighth, 0.3f},
    {kEighth, 0.2f},  {kEighth, 0.4f},  {kEighth, 0.6f}, {kHalf},         {kHalf},         {kQuarter, 0.25f},
    {kQuarter, 0.5f}, {kQuarter, 0.7f}, {kQuarter},      {kHalf},         {kHalf},         {kEighth, 0.2f},
    {kEighth, 0.4f},  {kEighth, 0.6f},  {kEighth, 0.8f}, {kHalf}};
// The first pattern built on thirds, at index 9. isTripletPattern tests for 9 and above, so a
// pattern inserted before this one needs that limit moved too.
constexpr Hit kPattern10[] = {{kThird}, {kHalf},  {kSixth}, {kThird}, {kThird}, {kThird}, {kThird},
                              {kHalf},  {kSixth}, {kThird}, {kThird}, {kThird}, {kThird}};
constexpr Hit kPattern11[] = {{kThird}, {kThird},     {kThird}, {kThird}, {kTwoThirds}, {kThird}, {kThird}, {kThird},
                              {kThird}, {kTwoThirds}, {kSixth}, {kSixth}, {kThird},     {kThird}, {kThird}, {kThird}};
// The middle choice plays 7 hits and so ends on the second rest, which belongs to the length of
// the loop.
constexpr Hit kPattern12[] = {{kThird}, {kThird, 0.0f}, {kThird}, {kThird}, {kTwoThirds},
                              {kThird}, {kThird, 0.0f}, {kThird}, {kThird}, {kThird},
                              {kThird}, {kThird},       {kThird}, {kThird}, {kTwoThirds}};
constexpr Hit kPattern13[] = {{kSixth, 0.5f}, {kSixth, 0.6f}, {kSixth, 0.7f}, {kSixth, 0.8f}, {kThird},
                              {kThird},       {kThird},       {kTwoThirds},   {kThird},       {kThird},
                              {kThird},       {kThird},       {kThird},       {kThird},       {kSixth, 0.6f},
                              {kSixth, 0.7f}, {kThird},       {kThird},       {kThird}};

// The pointer carries no size, so no count may exceed the length of the array it goes with.
struct Pattern {
    const Hit* hits;
    /// How many of them each choice of "Bars" plays.
    std::size_t counts[3];
};

// The row's position is the pattern number. The last count follows the array by itself, but the
// first two are plain numbers to recheck when hits are added or removed. They set the loop's
// length: the first row lasts 1, 2.5 or 3.5 beats for 3, 7 or 10 hits.
constexpr Pattern kPatterns[] = {
    {kPattern1, {3, 7, std::size(kPattern1)}},    {kPattern2, {4, 6, std::size(kPattern2)}},
    {kPattern3, {4, 8, std::size(kPattern3)}},    {kPattern4, {6, 10, std::size(kPattern4)}},
    {kPattern5, {3, 10, std::size(kPattern5)}},   {kPattern6, {4, 9, std::size(kPattern6)}},
    {kPattern7, {2, 6, std::size(kPattern7)}},    {kPattern8, {3, 10, std::size(kPattern8)}},
    {kPattern9, {1, 11, std::size(kPattern9)}},   {kPattern10, {1, 6, std::size(kPattern10)}},
    {kPattern11, {4, 9, std::size(kPattern11)}},  {kPattern12, {4, 7, std::size(kPattern12)}},
    {kPattern13, {4, 14, std::size(kPattern13)}},
};

constexpr int kChromatic[] = {-1};

// The steps of each falling scale add up to -12, so every pass through the cycle ends an octave
// lower. Major goes to -1, -3, -5, -7, -8, -10 and -12.
constexpr int kFallingMajor[] = {-1, -2, -2, -2, -1, -2, -2};
constexpr int kFallingMinor[] = {-2, -2, -1, -2, -2, -1, -2};
constexpr int kFallingWholeTone[] = {-2, -2, -2, -2, -2, -2};
constexpr int kFallingPentatonic[] = {-2, -3, -2, -2, -3};
constexpr Scale kFallingScales[] = {kFallingMajor, kFallingMinor, kFallingWholeTone, kFallingPentatonic};

// The steps of each riding scale add up to 0, so the pitch returns to its start and does not drift
// however long the loop runs. The fifth goes to -5, -12 and back to 0.
constexpr int kRidingMajor[] = {-1, -2, -2, 2, 2, 1};
constexpr int kRidingMinor[] = {-2, -2, -1, 1, 2, 2};
constexpr int kRidingOctave[] = {-12, 12};
constexpr int kRidingFifth[] = {-5, -7, 12};
constexpr int kRidingPentatonic[] = {-2, -3, 3, 2};
constexpr Scale kRidingScales[] = {kRidingMajor, kRidingMinor, kRidingOctave, kRidingFifth, kRidingPentatonic};

} // namespace

// Pattern 0 with choice 1 gives the first 7 of its 10 hits.
std::span<const Hit> patternHits(int pattern, int barsChoice) {
    const Pattern& row = clampedEntry(kPatterns, pattern);
    return {row.hits, clampedEntry(row.counts, barsChoice)};
}

Scale chromaticScale() {
    return kChromatic;
}

// The order of the table decides which scale a value gets, so moving a row changes the sound of
// stored settings.
Scale fallingScale(float value) {
    return choiceEntry(kFallingScales, value);
}

Scale ridingScale(float value) {
    return choiceEntry(kRidingScales, value);
}

} // namespace Nimb::T7M::DJ
