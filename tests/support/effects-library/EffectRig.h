// Plays the host of one library effect.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "tests/support/Signals.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Testing {

struct EffectSetup {
    float sampleRate = 44100.0f;
    /// Also the host record's maximum block size.
    int blockFrames = 128;
    double tempo = 120.0;
    /// Whether the outputs are the input buffers.
    bool inPlace = false;
    /// Where each block starts in its buffers.
    int offset = 0;
};

/// A frame of an output with what each side should hold there.
struct StereoSample {
    std::size_t frame;
    float left;
    float right;
};

/// The song position runs with the frames processed, and the library's noise is the same for every new rig.
class EffectRig {
public:
    struct Setting {
        const char* id;
        float value;
    };

    /// Creates the effect with this type id, such as "@T7Compressor", and initialises it.
    explicit EffectRig(std::string_view typeId, EffectSetup setup = {});

    Nimb::T7M::T7Effect& effect() { return *instance; }
    template <typename Effect>
    Effect& as() {
        return dynamic_cast<Effect&>(*instance);
    }

    /// Changes a parameter as automation would. An unknown id throws.
    void set(const char* id, float value) { setAt(indexOf(id), value); }
    void setAt(int index, float value);
    /// Sets parameters as a preset would: `init` follows, so nothing glides.
    void load(std::initializer_list<Setting> settings);
    float get(const char* id) const { return instance->getParameter(indexOf(id)); }
    /// The type that the parameter has at present.
    const Nimb::T7M::kvParameterType& type(const char* id) const;
    /// The value and unit that a user would see.
    std::string text(const char* id) const { return type(id).getDisplayText(get(id)); }

    void init();
    void setSampleRate(float rate);
    void setTempo(double tempo);
    /// Where the song stands, in beats; the bar starts at 0.
    void setSongPosition(double beats) { host.songPositionBeats = beats; }

    StereoSignal process(SignalView left, SignalView right);
    StereoSignal process(SignalView bothChannels) { return process(bothChannels, bothChannels); }
    StereoSignal processSilence(std::size_t frames) { return process(Signal(frames)); }
    /// Noise on each side from a seed of its own, then silence up to `frames`, so that what rings on is heard.
    StereoSignal processNoiseThenSilence(std::size_t noiseFrames, std::size_t frames, float amplitude,
                                         unsigned leftSeed, unsigned rightSeed);
    /// Processes one silent block that is marked as such, and answers whether the effect reported the end of its tail.
    bool tailEndsWithNextBlock();
    /// Processes one silent block that is marked as such, and answers whether the effect wrote its outputs.
    bool writesNextSilentBlock();

    /// The answer to a data query. Throws when its size is not that of a `Value`.
    template <typename Value = float>
    Value query(int code) {
        const Nimb::T7M::kvData answer = instance->getData(code);
        if (answer.size != static_cast<int>(sizeof(Value)))
            throw std::runtime_error("The answer has " + std::to_string(answer.size) + " bytes");
        Value value{};
        std::memcpy(&value, answer.data, sizeof value);
        return value;
    }

    /// How often the effect has used the heap, leaving out its creation and changes of the sample rate.
    std::size_t allocations() const { return allocationCount; }

    Nimb::T7M::T7HostInfo host;

private:
    int indexOf(const char* id) const;
    int processBlock(SignalView left, SignalView right, StereoSignal& output, int flags);

    EffectSetup setup;
    Nimb::T7M::kvDSP_Parent parent;
    std::unique_ptr<Nimb::T7M::T7Effect> instance;
    std::size_t allocationCount = 0;
};

} // namespace Testing
