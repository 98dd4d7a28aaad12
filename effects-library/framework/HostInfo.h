// What a host tells its effect about the stream. The host owns the record and writes it between blocks.
#pragma once

namespace Nimb::T7M {

struct T7HostInfo {
    float sampleRate = 44100.0f;
    float inverseSampleRate = 1.0f / 44100.0f;
    /// The most frames that one call of `process` covers.
    int maxBlockSize = 4096;
    int numInputs = 2;
    int numOutputs = 2;
    /// Where the first frame of the next block lies in the song.
    double songPositionBeats = 0.0;
    double barStartBeats = 0.0;
    double beatsPerBar = 4.0;
    double tempo = 120.0;
    /// Both are 0 until the rate or the tempo has been set.
    double beatsPerSample = 0.0;
    double samplesPerBeat = 0.0;

    void setSampleRate(float rate);
    /// Answers whether the tempo changed. One that is not positive and finite is ignored: no time could follow it.
    bool setTempo(double beatsPerMinute);
    void updateBeatTiming();
};

} // namespace Nimb::T7M
