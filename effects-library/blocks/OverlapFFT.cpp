#include "effects-library/blocks/OverlapFFT.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {

using namespace Fendrel::Dsp;

void OverlapFFT::configure(int size, int overlap) {
    const auto length = static_cast<std::size_t>(size);
    if (length != window.size()) {
        fft.emplace(length);
        spectrum.resize(length);
        window.resize(length);
        const float scale = 0.7071f / std::sqrt(static_cast<float>(size));
        for (std::size_t index = 0; index < length; ++index)
            window[index] = (1.0f - rootOfUnity(index, length).real()) * scale;
    }

    frameCount = static_cast<std::size_t>(std::clamp(overlap, 1, kMaxOverlap));
    for (std::size_t index = 0; index < frames.size(); ++index) {
        frames[index].samples.assign(length, 0.0f);
        frames[index].position = index * length / frameCount;
    }
}

void OverlapFFT::transform(Frame& frame) {
    auto data = fft->getData();
    for (std::size_t index = 0; index < spectrum.size(); ++index)
        setElement(data, index, frame.samples[index]);
    fft->forwardInPlace();
    data = fft->getData();
    for (std::size_t bin = 0; bin < spectrum.size(); ++bin)
        spectrum[bin] = getElement(data, bin);

    processFrame(spectrum);
    rotatePhases();

    // The inverse has the same real part as the forward transform of the conjugate.
    for (std::size_t bin = 0; bin < spectrum.size(); ++bin)
        setElement(data, bin, std::conj(spectrum[bin]));
    fft->forwardInPlace();
    data = fft->getData();
    for (std::size_t index = 0; index < spectrum.size(); ++index)
        frame.samples[index] = getElement(data, index).real();
    frame.position = 0;
}

void OverlapFFT::rotatePhases() {
    if (phaseAmount <= 0.0f)
        return;
    const std::size_t end = std::min(spectrum.size(), phaseTable.size()) / 2;
    for (auto bin = static_cast<std::size_t>(std::max(phaseLowest, 0) / 2 + 1); bin < end; ++bin)
        spectrum[bin] *= std::polar(1.0f, phaseAmount * phaseTable[2 * bin]);
}

} // namespace Nimb::T7M
