// A mono fuzz and a stereo wah, in either order. The wah's pedal is swept by a synced LFO or by the envelope.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/distortion/drives/AntiAliasedClipper.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class FuzzWah final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter {
        kMix,
        kOrder,
        kFuzz,
        kFuzzMix,
        kDrive,
        kTone,
        kOutput,
        kWah,
        kWahMix,
        kPedal,
        kMinFreq,
        kMaxFreq,
        kMinReso,
        kMaxReso,
        kFilterMode,
        kModMode,
        kModRate,
        kModDepth,
        kParameterCount
    };

    FuzzWah(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;
    /// `kSendSettingCommand` selects the envelope mode.
    bool handleCommand(int code, const void* data, int size) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    enum class Voicing { lowpass, bandpass, highpass };

    /// The switch of the fuzz or the wah. A section that is switched off runs on until its mix has faded.
    struct Section {
        void set(float switchValue, float mixValue);
        bool isActive() const { return on || mix.current > 1e-6f; }

        bool on = false;
        RampedValue mix;
    };
    struct FuzzState {
        /// The fuzz's cubic that follows the clipper turns flat at this level.
        static constexpr float kClipThreshold = 0.375f;

        OnePoleState<float> emphasis;
        OnePoleState<float> envelope;
        AntiAliasedClipper clipper{kClipThreshold};
        ChamberlinFilter<float> tone;
        OnePoleState<float> dcTrap;
    };
    struct WahState {
        ChamberlinFilter<Stereo> filter;
        OnePoleState<Stereo> lowCut;
        Stereo previousInput;
    };
    /// Follows the input's treble, and so its attacks.
    struct Envelope {
        float tick(float release, float smoothWeight);

        ChamberlinFilter<float> highpass;
        float peak = 0.0f;
        float level = 0.0f;
        float smoothLevel = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyFrequencyRange();
    void applyRate();
    void snapState();
    void restOnPedal();
    void lockLfoToBeat();
    float tickLfo();
    void movePedal();
    Stereo processFuzz(Stereo input);
    Stereo processWah(Stereo input);
    void settleFuzz(bool wasActive);
    void clearWah();

    RampedValue mix;
    bool fuzzFirst = true;

    Section fuzz;
    FuzzState fuzzState;
    RampedValue drive;
    RampedValue bias;
    RampedValue toneCoefficient;
    RampedValue fuzzLevel;

    Section wah;
    WahState wahState;
    Voicing voicing = Voicing::bandpass;
    float pedal = 0.0f;
    float minCoefficient = 0.0f;
    float logCoefficientRange = 0.0f;
    float minDamping = 0.0f;
    float maxDamping = 0.0f;
    OnePoleState<float> damping;
    /// The filter's coefficient, smoothed once and twice.
    OnePoleState<float> roughCoefficient;
    OnePoleState<float> coefficient;
    RampedValue bandGain;
    float inputWeight = 0.0f;

    bool envelopeMode = false;
    Envelope envelope;
    float envelopeRelease = 0.0f;
    float envelopeWeight = 0.0f;
    float modDepth = 0.0f;
    float modSmoothing = 0.0f;
    int tickCountdown = 0;
    double cyclesPerBeat = 1.0;
    double cycleBeats = 1.0;
    /// Two units make a cycle.
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
};

} // namespace Nimb::T7M
