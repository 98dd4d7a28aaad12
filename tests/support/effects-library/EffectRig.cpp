/*
 * Creates an effect by its type id and drives it as a host would, block by block. Parameter
 * changes, `init`, tempo changes and processing run inside an allocation count that adds up over
 * the rig's life. All audio passes through `processBlock`, which surrounds it with NaNs to expose
 * wrong reads and missing writes, and moves the song position on.
 */
#include "tests/support/effects-library/EffectRig.h"

#include "effects-library/Catalogue.h"
#include "effects-library/blocks/generators/Random.h"
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Testing {
namespace {

using namespace Nimb::T7M;

/// Fills whatever an effect must not read, and the outputs that it must write.
constexpr float kPoison = std::numeric_limits<float>::quiet_NaN();

} // namespace

EffectRig::EffectRig(std::string_view typeId, EffectSetup setup) : setup(setup) {
    const CatalogueEntry* entry = findEffect(typeId);
    if (entry == nullptr)
        throw std::runtime_error("No effect " + std::string(typeId));
    // Seeded before the effect exists, so that random numbers drawn during its creation repeat as
    // well.
    kvRandom::threadState() = 12345;
    instance = entry->create(&parent);
    host.maxBlockSize = setup.blockFrames;
    host.setTempo(setup.tempo);
    // Also performs the first `init`, so the block size and tempo must be in the host record by
    // now.
    setSampleRate(setup.sampleRate);
}

int EffectRig::indexOf(const char* id) const {
    const int index = instance->findParameter(id);
    if (index < 0)
        throw std::runtime_error(std::string("No parameter ") + id);
    return index;
}

const kvParameterType& EffectRig::type(const char* id) const {
    return *instance->getParameterInfo(indexOf(id))->type;
}

void EffectRig::setAt(int index, float value) {
    // Counting here covers `set` and `load` too, as both come through this method.
    allocationCount += countAllocations([&] { instance->setParameter(index, value); });
}

void EffectRig::load(std::initializer_list<Setting> settings) {
    for (const Setting& setting : settings)
        set(setting.id, setting.value);
    init();
}

void EffectRig::init() {
    allocationCount += countAllocations([&] { instance->init(&host); });
}

void EffectRig::setSampleRate(float rate) {
    host.setSampleRate(rate);
    // Calls the effect directly and not through `init`, which would count the allocations.
    instance->init(&host);
}

void EffectRig::setTempo(double tempo) {
    // The host record changes first, so an effect that reads it on being notified finds the new
    // tempo.
    host.setTempo(tempo);
    allocationCount += countAllocations([&] { instance->hostChanged(kvHostTempoChanged, 0.0); });
}

StereoSignal EffectRig::processNoiseThenSilence(std::size_t noiseFrames, std::size_t frames, float amplitude,
                                                unsigned leftSeed, unsigned rightSeed) {
    Signal left = noise(noiseFrames, amplitude, leftSeed);
    Signal right = noise(noiseFrames, amplitude, rightSeed);
    // Extends the noise with zeros; a `frames` below `noiseFrames` would cut it short instead.
    left.resize(frames, 0.0f);
    right.resize(frames, 0.0f);
    return process(left, right);
}

StereoSignal EffectRig::process(SignalView left, SignalView right) {
    if (left.size() != right.size())
        throw std::runtime_error("The channels differ in length");
    StereoSignal output;
    // The last block may be shorter: 300 frames in blocks of 128 make 128, 128 and 44. A block
    // size of 0 would never advance.
    for (std::size_t start = 0; start < left.size(); start += setup.blockFrames) {
        const std::size_t frames = std::min<std::size_t>(setup.blockFrames, left.size() - start);
        processBlock(left.subspan(start, frames), right.subspan(start, frames), output, 0);
    }
    return output;
}

bool EffectRig::tailEndsWithNextBlock() {
    const Signal silence(setup.blockFrames);
    StereoSignal output;
    // The flags go in with the silence mark and come back as the effect left them. The block
    // counts as played, so the effect and the song position move on.
    return (processBlock(silence, silence, output, kvProcessInputSilent) & kvProcessTailDone) != 0;
}

bool EffectRig::writesNextSilentBlock() {
    const Signal silence(setup.blockFrames);
    StereoSignal output;
    processBlock(silence, silence, output, kvProcessInputSilent);
    // Samples that are still NaN were not written. This tells something only with separate
    // buffers, since in place the outputs already hold the silence copied in.
    return std::none_of(output.left.begin(), output.left.end(), [](float sample) { return std::isnan(sample); });
}

int EffectRig::processBlock(SignalView left, SignalView right, StereoSignal& output, int flags) {
    // Each buffer ends with the block, so that the address sanitizer sees an overrun.
    const Signal poisoned(setup.offset + left.size(), kPoison);
    StereoSignal in{poisoned, poisoned};
    StereoSignal separate{poisoned, poisoned};
    // In place, the effect gets the same buffers on both sides; otherwise its outputs start out as
    // NaNs, so adding to them instead of writing gives NaNs.
    StereoSignal& out = setup.inPlace ? in : separate;
    std::ranges::copy(left, in.left.begin() + setup.offset);
    std::ranges::copy(right, in.right.begin() + setup.offset);

    const float* const inputs[] = {in.left.data(), in.right.data()};
    float* const outputs[] = {out.left.data(), out.right.data()};
    const auto frames = static_cast<int>(left.size());
    allocationCount += countAllocations([&] { instance->process(inputs, outputs, frames, &flags, setup.offset); });
    // Advanced after processing, so the effect sees the position of the block's first frame.
    host.songPositionBeats += frames * host.beatsPerSample;

    for (const float* channel : outputs) {
        // The frames before the offset were filled with NaNs in either arrangement, so any other
        // value there came from the effect.
        if (!std::all_of(channel, channel + setup.offset, [](float sample) { return std::isnan(sample); }))
            throw std::runtime_error("The effect wrote in front of its block");
    }
    // Leaves out the frames before the offset, so the collected output lines up with the input.
    output.left.insert(output.left.end(), out.left.begin() + setup.offset, out.left.end());
    output.right.insert(output.right.end(), out.right.begin() + setup.offset, out.right.end());
    return flags;
}

} // namespace Testing
