// The first stage of the stereo reverb: it delays the signal for the tail, and taps the reflections of a room from it.
#pragma once

#include "effects-library/blocks/ChangeFade.h"
#include "effects-library/blocks/Ring.h"
#include "effects-library/reverbs/network/StereoBuffer.h"
#include "effects-library/reverbs/stereo/Rooms.h"

namespace Nimb::T7M::StereoReverbEngine {

/// A setting takes effect in the silent middle of a short fade, since jumping taps would click.
class EarlyReflections {
public:
    /// Leaves the lines silent, without a room and without delay.
    void prepare(float newSampleRate);
    void clear();

    /// Both are shares of a quarter of a second. The reverb delay holds back only the tail.
    void setPreDelay(float share) { change(settings.preDelay, share); }
    void setReverbDelay(float share) { change(settings.reverbDelay, share); }
    void setSize(float size) { change(settings.size, size); }
    void setRoom(int room) { change(settings.room, room); }
    /// Applies the settings without a fade.
    void settle();

    /// Delays `signal` in place. Writes `reflections` only while `isActive`.
    void process(StereoSpan signal, StereoSpan reflections);

    bool isActive() const { return active; }
    bool isChanging() const { return fade.isBusy(); }

private:
    struct Settings {
        float preDelay = 0.0f;
        float reverbDelay = 0.0f;
        float size = 1.0f;
        int room = 0;
    };

    struct TapLine {
        void layOut(const Settings& settings, const RoomSide& side, float level, float sampleRate);
        float sumTaps() const;

        Ring ring;
        int mainAge = 0;
        std::array<int, kTapsPerSide> tapAges{};
        std::array<float, kTapsPerSide> tapGains{};
    };

    template <typename Value>
    void change(Value& setting, Value value) {
        setting = value;
        fade.requestChange();
    }
    void applySettings();

    float sampleRate = 44100.0f;
    Settings settings;
    ChangeFade fade;
    bool active = true;
    TapLine left;
    TapLine right;
};

} // namespace Nimb::T7M::StereoReverbEngine
