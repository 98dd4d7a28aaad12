/*
 * Converts a captured stereo loop to and from text in a program state, and stretches it to fit
 * another buffer. Writing stores both channels as encoded floats together with the seam. Reading
 * checks these, then rotates the frames so that the seam lies at index 0, which lets `copyTo` work
 * without knowing where it was.
 */
#include "engine/effects/granular/FrozenLoop.h"

#include "engine/base/text/Base64.h"

#include <bit>
#include <cstring>

namespace Mvn {
namespace {

using Fendrel::Dsp::Stereo;

static_assert(std::endian::native == std::endian::little, "States hold the samples as they lie in memory");

constexpr const char* kLeftKey = "leftFrozenBuffer";
constexpr const char* kRightKey = "rightFrozenBuffer";
constexpr const char* kSeamKey = "frozenGlitchPoint";

std::string encodeChannel(const StereoBuffer& capture, float (Stereo::*channel)() const) {
    std::vector<float> samples(capture.size());
    for (int index = 0; index < capture.size(); ++index)
        samples[index] = (capture.at(index).*channel)();
    return base64Encode(samples.data(), samples.size() * sizeof(float));
}

std::vector<float> decodeChannel(const std::string& text) {
    const std::string bytes = base64Decode(text);
    // The division drops an incomplete last sample: 10 bytes give 2 floats.
    std::vector<float> samples(bytes.size() / sizeof(float));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        // The bytes of a string need not be aligned for floats, hence the copy.
        std::memcpy(&samples[index], &bytes[index * sizeof(float)], sizeof(float));
        if (!std::isfinite(samples[index])) // It would stay in the feedback path for good.
            samples[index] = 0.0f;
    }
    return samples;
}

} // namespace

void FrozenLoop::write(mvnjson::value& state, const StereoBuffer& capture, int seam) {
    state[kLeftKey] = encodeChannel(capture, &Stereo::left);
    state[kRightKey] = encodeChannel(capture, &Stereo::right);
    state[kSeamKey] = seam;
}

bool FrozenLoop::read(const mvnjson::value& state) {
    if (!state.hasStringMember(kLeftKey))
        return false;
    const std::vector<float> left = decodeChannel(state.getString(kLeftKey));
    const std::vector<float> right = decodeChannel(state.getString(kRightKey));
    const std::int64_t seam = state.getInt64(kSeamKey);
    // A longer right channel passes, and its surplus is ignored. A seam equal to the length passes
    // too, and the modulo below turns it into 0.
    if (right.size() < left.size() || seam < 0 || seam > std::ssize(left))
        return false;

    loop.resize(static_cast<double>(left.size()));
    // The check for an empty channel keeps the modulo from dividing by zero. With 4 frames and a
    // seam of 1, the loop takes frames 1, 2, 3, 0.
    for (int index = 0; index < loop.size() && !left.empty(); ++index) {
        const std::size_t source = static_cast<std::size_t>(index + seam) % left.size();
        loop.set(index, {left[source], right[source]});
    }
    return true;
}

void FrozenLoop::copyTo(StereoBuffer& capture) const {
    if (loop.size() < 2)
        return;
    const int last = loop.size() - 1;
    const double step = static_cast<double>(loop.size()) / capture.size();
    // Positions past the last frame are held there: 4 frames stretched over 8 give a step of 0.5,
    // and index 7 reads at 3 instead of 3.5.
    for (int index = 0; index < capture.size(); ++index)
        capture.set(index, loop.readInterpolated(std::min<double>(index * step, last)));
}

} // namespace Mvn
