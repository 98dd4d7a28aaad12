/*
 * Offers the buffer size as a slider and the tempo as a text field, both backed by the shared
 * settings. The slider changes only its label while it moves and sends the size at the end of the
 * edit, whereas the tempo is sent once the text is final.
 */
#include "gui/io-config/IoValueControls.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/text/Numbers.h"
#include "engine/host/shell/VstPlugin.h"

#include <algorithm>
#include <cmath>

namespace Mvn {
namespace {

constexpr float kSmallestSizeLog2 = 6;
constexpr float kSizeOctaves = 5;

constexpr double kSlowestTempo = 30;
constexpr double kFastestTempo = 300;

/// Always even.
int sizeAt(float position) {
    // Position 0.3 gives 181.02, which is cut to 181 and, by clearing the lowest bit, to 180.
    return static_cast<int>(std::exp2(kSizeOctaves * position + kSmallestSizeLog2)) & ~1;
}

float positionOf(int sizeFrames) {
    // The inverse of sizeAt: 512 frames lie at (9 - 6) / 5 = 0.6. Raising the size to at least 1
    // keeps the logarithm finite.
    return Fendrel::Dsp::clampUnit((std::log2(static_cast<float>(std::max(sizeFrames, 1))) - kSmallestSizeLog2) /
                                   kSizeOctaves);
}

} // namespace

ioAudioBufferSizeSlider::ioAudioBufferSizeSlider(Fendrel::VstPlugin& owner, SharedIoSettings shared)
    : Slider("ioConfigPanel.bufferSize"), IoConfigWidget(owner, std::move(shared)) {
    setValue(positionOf(currentBufferSize()));
    // Shows the host's own size, even one that the slider cannot reach.
    updateLabel(currentBufferSize());
}

void ioAudioBufferSizeSlider::setValueAndNotify(float newValue) {
    Slider::setValueAndNotify(newValue);
    updateLabel(sizeAt(newValue));
}

void ioAudioBufferSizeSlider::endEdit() {
    Slider::endEdit();
    const int sizeFrames = sizeAt(getValue());
    if (sizeFrames == currentBufferSize())
        return;
    writeSetting(IoKey::kBufferSize, sizeFrames);
    sendSettings();
}

ioTempoEditor::ioTempoEditor(Fendrel::VstPlugin& owner, SharedIoSettings shared)
    : TextEditVectorBox("ioConfigPanel.tempo"), IoConfigWidget(owner, std::move(shared)) {
    updateText();
    setEditable(true);
}

void ioTempoEditor::textEdited(const std::string& edited, bool isFinal) {
    if (!isFinal)
        return;
    // The host may close the editor while it applies the settings.
    const Kit::Ref<Kit::View> self(this);
    // NaN is refused here because clamp would let it through.
    if (const std::optional<double> typed = Fendrel::parseDouble(edited); typed && !std::isnan(*typed)) {
        const auto tempo = static_cast<float>(std::clamp(*typed, kSlowestTempo, kFastestTempo));
        writeSetting(IoKey::kTempo, tempo);
        sendSettings();
        plugin.setTempo(tempo);
    }
    // Unreadable input gives way to the stored tempo, and 500 turns into 300.00.
    updateText();
}

void ioTempoEditor::updateText() {
    setText(Fendrel::formatFixed(currentTempo(), 2));
}

} // namespace Mvn
