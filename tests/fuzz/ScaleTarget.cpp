// A scale file as a user picks it. A refused file leaves the scale as it was; an accepted one gives finite frequencies
// everywhere and a state that another scale accepts as the same.
#include "engine/base/music/TuningScale.h"
#include "tests/fuzz/InputFile.h"
#include "tests/fuzz/Target.h"

#include <cmath>

namespace {

/// From far below the keyboard to far above it, where pitch modulation may take a note.
constexpr float kProbeNotes[] = {-256.0f, -128.5f, -1.0f, 0.0f, 0.25f, 60.0f, 69.5f, 127.0f, 128.0f, 255.75f, 384.0f};
constexpr float kProbeHz[] = {0.0f, 0.0001f, 1.0f, 27.5f, 440.0f, 4186.0f, 20000.0f, 1e9f, 3e38f};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::InputFile file("input.scl");
    file.write({reinterpret_cast<const char*>(data), size});

    Fendrel::TuningScale scale;
    scale.setBase(62, 300.0f);
    const std::vector<float> before = scale.getRatios();
    if (!scale.loadScaleFile(file.path())) {
        Fuzz::expect(scale.getRatios() == before && scale.getBaseNote() == 62, "a refused file changes nothing");
        return 0;
    }

    for (const float note : kProbeNotes) {
        const float hz = scale.getFrequency(note);
        Fuzz::expect(std::isfinite(hz) && hz >= 0.0f, "every note has a finite frequency");
        Fuzz::expect(std::isfinite(scale.getTranspositionRatio(note)), "every interval has a finite ratio");
    }
    for (const float hz : kProbeHz)
        Fuzz::expect(std::isfinite(scale.getNoteForFrequency(hz)), "every frequency has a finite note");

    // A scale keeps only numbers that its state writes exactly, so the restored one is the same, to the last bit.
    Fendrel::TuningScale restored;
    Fuzz::expect(restored.setState(scale.getStateAsString(false)), "the saved state of a loaded scale is accepted");
    Fuzz::expect(restored.getRatios() == scale.getRatios() && restored.getBaseNote() == scale.getBaseNote() &&
                     restored.getBaseFrequency() == scale.getBaseFrequency() &&
                     restored.getDescription() == scale.getDescription() && restored.getName() == scale.getName(),
                 "the saved state of a loaded scale restores it");
    for (const float note : kProbeNotes)
        Fuzz::expect(restored.getFrequency(note) == scale.getFrequency(note), "a restored scale sounds the same");
    return 0;
}
