#pragma once

// The voice of a chain: it routes a block through the voices of the chain's effects. Audio thread.

#include "dsp/maths/VSimd.h"
#include "engine/effects/containers/ParallelEffectChain.h"
#include "engine/modules/layers/MacroVoice.h"

namespace Mvn {

class ChainVoice : public VoiceOf<ParallelEffectChain, MacroVoice<VoiceWithDryWetDezipper<>>> {
public:
    using VoiceOf::VoiceOf;

    void resetDsp() override;
    bool process(float** inputs, float** outputs, int offset, int count) override;

protected:
    /// In the order of "Mode".
    enum class Routing { Parallel, FeedbackSideBySide, FeedbackInSeries, Serial };

    virtual Routing getRouting() const;

private:
    SubVoiceRacks getRacks() const override;
    /// Lets the bypassed effects listen, and answers whether any other is left.
    bool hasRunningEffect(float** inputs, int offset, int count);

    // Each of these answers where the wet signal is: in `wet`, which comes cleared, or still in `dry`.

    float** route(float** dry, float** wet, float** work, int count);
    float** routeSerial(float** dry, float** wet, float** work, int count);
    float** routeParallel(float** dry, float** wet, float** work, int count);
    template <bool InSeries>
    float** routeFeedback(float** dry, float** wet, int count);

    /// What the two effects of a feedback loop gave for the last frame, limited to -1..1.
    Fendrel::Dsp::Stereo lastOutput1{0.0f};
    Fendrel::Dsp::Stereo lastOutput2{0.0f};
};

} // namespace Mvn
