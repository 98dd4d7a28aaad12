// One retuned voice, by pitch-synchronous overlap-add: once per output period it measures the input's period, asks its
// user for the pitch to sing, and cuts a grain of one period. How often grains start sets the pitch; how fast they are
// read sets the formants. Audio thread.
#pragma once

#include "effects-library/pitch/tuning/PeriodSearch.h"

namespace Nimb::T7M {

class AutoTuneVoiceUser {
public:
    virtual ~AutoTuneVoiceUser() = default;
    /// Answers the frequency to sing. Unless `voiced`, `frequencyHz` is -1 and the answer is not used.
    virtual float correctPitch(int voiceIndex, bool voiced, float frequencyHz, float elapsedMs) = 0;
};

class AutoTuneVoice {
public:
    /// Both must outlive the voice. The owner writes the history before each `processSample`.
    void attach(int index, AutoTuneVoiceUser& newUser, const VoiceHistory& newHistory);
    /// Allocates only for a new rate, and `setRange` must follow. Without a positive period, nothing is modulated.
    void init(float newSampleRate, float modulationSeconds);

    void setRange(float lowestHz, float highestHz);
    /// From 0, which takes almost anything for a pitch, to 4.
    void setDetection(int level);
    /// Whether the period is measured again at the full rate.
    void setRefine(bool on) { refine = on; }
    /// Whether the formants stay in place, apart from `setFormant`, when the pitch moves.
    void setFormantMode(bool on) { formantMode = on; }
    void setFormant(float factor) { formantFactor = factor; }
    /// Both from 0 to 1.
    void setDelayModulation(float depth) { delayModulation = depth; }
    void setPitchModulation(float depth) {
        // At full depth the pitch wanders 4% each way.
        constexpr float kMostPitchWander = 0.04f;
        pitchModulation = kMostPitchWander * depth;
    }

    float processSample();

private:
    /// Loops one period of the input.
    struct GrainReader {
        void cut(const UnwrappedRing& input, float age, int period);
        float next();

        kvSampleBuffer samples;
        /// 0 is silence.
        int length = 0;
        /// So much more than a period is cut, to fade into the start of each further round.
        int fadeLength = 0;
        float position = 0.0f;
        bool wrapped = false;
        bool voiced = false;
        float frequencyHz = 0.0f;
        float ratio = 1.0f;
        float rate = 1.0f;
    };

    struct Thresholds {
        /// An analysis above the first counts towards the lock; one above the second locks at once.
        float low = 0.0f;
        float high = 0.0f;
    };

    static constexpr int kMaxLock = 10;

    GrainReader& currentReader() { return readers[current]; }
    GrainReader& previousReader() { return readers[1 - current]; }
    bool isLocked() const { return lockCount == kMaxLock; }
    void analyse();
    bool moveCutPoint();
    PeriodSearch::Refinement measurePeriod(bool& jumped);
    void retune(GrainReader& reader, float ratio) const;
    void startGrain(int period, float targetHz);
    int crossfadeFrames(bool wasLocked, bool jumped) const;

    int voiceIndex = 0;
    AutoTuneVoiceUser* user = nullptr;
    const VoiceHistory* history = nullptr;
    float sampleRate = 0.0f;

    PeriodSearch search;
    Thresholds thresholds;
    bool refine = true;
    int lockCount = 0;
    float refineFactor = 1.0f;

    /// The age in the history at which the next grain starts, and the one near which it is kept.
    float cutAge = 0.0f;
    float baseDelay = 0.0f;
    int countdown = 0;
    int hop = 0;

    std::array<GrainReader, 2> readers;
    std::size_t current = 0;
    float fade = 1.0f;
    float fadeStep = 0.0f;
    bool formantMode = false;
    float formantFactor = 1.0f;

    float modulationPhase = 0.0f;
    float modulationIncrement = 0.0f;
    float delayModulation = 0.0f;
    float pitchModulation = 0.0f;
};

} // namespace Nimb::T7M
