// The I/O panel's two controls for numbers: buffer size and tempo. GUI thread only.
#pragma once

#include "gui/io-config/IoExchange.h"
#include "gui/widgets/skinned/TextVectorBox.h"

namespace Mvn {

/// Runs from 64 to 2048 frames on a logarithmic scale. The host hears of a new size only when the mouse lets go.
class ioAudioBufferSizeSlider final : public Fendrel::Slider, private IoConfigWidget {
public:
    ioAudioBufferSizeSlider(Fendrel::VstPlugin& owner, SharedIoSettings shared);

    void setValueAndNotify(float newValue) override;
    void endEdit() override;

private:
    void updateLabel(int sizeFrames) { setCaption(std::to_string(sizeFrames)); }
};

/// Takes 30 to 300 beats per minute, for the host and for the plug-in itself.
class ioTempoEditor final : public Fendrel::TextEditVectorBox, private IoConfigWidget {
public:
    ioTempoEditor(Fendrel::VstPlugin& owner, SharedIoSettings shared);

private:
    void textEdited(const std::string& edited, bool isFinal) override;
    void updateText();
};

} // namespace Mvn
