// A WAV file as content or a script brings it. What decodes must be whole frames of finite samples, and must encode
// and decode again to the same samples.
#include "engine/base/audio-files/WavFile.h"
#include "tests/fuzz/Target.h"

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<Fendrel::AudioClip> clip = Fendrel::decodeWav({reinterpret_cast<const char*>(data), size});
    if (!clip)
        return 0;
    Fuzz::expect(clip->sampleRate > 0 && clip->numChannels > 0, "a clip has a rate and channels");
    Fuzz::expect(clip->samples.size() % static_cast<std::size_t>(clip->numChannels) == 0, "a clip holds whole frames");
    Fuzz::expect(clip->samples.size() <= size, "a clip is no longer than its file");
    Fuzz::expect(std::ranges::all_of(clip->samples, [](float sample) { return std::isfinite(sample); }),
                 "every sample is finite");

    // Frames of 32-bit samples must fit the format's 16-bit frame size.
    const std::optional<std::string> encoded = Fendrel::encodeWav(*clip);
    if (!encoded) {
        Fuzz::expect(clip->numChannels * sizeof(float) > 0xFFFF, "a decoded clip encodes");
        return 0;
    }
    const std::optional<Fendrel::AudioClip> decoded = Fendrel::decodeWav(*encoded);
    Fuzz::expect(decoded && decoded->sampleRate == clip->sampleRate && decoded->numChannels == clip->numChannels &&
                     decoded->samples == clip->samples,
                 "an encoded clip decodes to the same samples");
    return 0;
}
