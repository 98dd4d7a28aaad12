/*
 * Follows the Lorenz and Rossler equations in small Euler steps and publishes their variables as
 * modulation outputs. A system struct supplies the equations, the starting point, the time scale
 * and the output names, and the module and its voice are templates built around it. Speed changes
 * reach the voice as a new time step; each tick then advances the state, checks it and stores the
 * scaled outputs, which `getOutputValue` reads. The voice refers to the coefficients in the
 * module's settings, so a changed setting bends the course under way.
 */
#include "engine/modulators/lfos/ChaoticLfos.h"

#include "dsp/maths/Clamp.h"

#include <array>
#include <cmath>

namespace Mvn {

struct ChaoticState {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Has outputs for x and y alone, but z must be stepped too, since the slope of y depends on it.
struct LorenzSystem {
    // Must not be the origin: all three slopes are zero there, and the course would never leave
    // it.
    static constexpr ChaoticState kStart{0.5f, 0.5f, 0.5f};
    static constexpr float kTimePerCycle = 1.0f;
    // Splitting a tick keeps the Euler steps short. `setRate` divides by this number, so it
    // doesn't alter the speed.
    static constexpr int kStepsPerTick = 32;
    // The number of names also sets the size of the voice's output array, so `outputsOf` must
    // return as many values.
    static constexpr std::array kOutputNames{"V1", "V2"};

    float sigma = 10.0f;
    float r = 28.0f;
    float b = 8.0f / 3.0f;

    void describe(SettingsTable& table) {
        table.add("sigma", sigma);
        table.add("r", r);
        table.add("b", b);
    }

    // All three slopes come from the old state; using a new x for y would change the method. From
    // the start with a time of 0.001, y has a slope of 0.5 * 27.5 - 0.5 = 13.25 and becomes
    // 0.51325.
    ChaoticState eulerStep(ChaoticState state, float time) const {
        const auto [x, y, z] = state;
        return {x + time * sigma * (y - x), y + time * (x * (r - z) - y), z + time * (x * y - b * z)};
    }

    static std::array<float, 2> outputsOf(ChaoticState state) { return {state.x, state.y}; }
};

struct RosslerSystem {
    static constexpr ChaoticState kStart{1.0f, 1.0f, 1.0f};
    // At 1 Hz, this much of the system's time passes in a second.
    static constexpr float kTimePerCycle = 2.91f;
    static constexpr int kStepsPerTick = 1;
    static constexpr std::array kOutputNames{"v1", "v2", "v3"};
    /// The third variable rests just above zero between its spikes; its output is lowered by this much.
    static constexpr float kThirdOutputOffset = 0.5f;

    float a = 0.15f;
    float b = 0.2f;
    float c = 10.0f;

    void describe(SettingsTable& table) {
        table.add("a", a);
        table.add("b", b);
        table.add("c", c);
    }

    // While x is below `c`, z is drawn towards b / (c - x), which is 0.02 for x = 0 and the
    // default coefficients. Once x exceeds `c`, z shoots up.
    ChaoticState eulerStep(ChaoticState state, float time) const {
        const auto [x, y, z] = state;
        return {x + time * (-y - z), y + time * (x + a * y), z + time * (b + z * (x - c))};
    }

    static std::array<float, 3> outputsOf(ChaoticState state) {
        return {state.x, state.y, state.z - kThirdOutputOffset};
    }
};

template <typename System>
class ChaoticLfo<System>::Voice final : public LfoVoice {
public:
    explicit Voice(ChaoticLfo& lfo) : LfoVoice(lfo, lfo.rate), system(lfo.system) {}

    void start() override {
        // Each start returns to the same point, so the same rate and coefficients give the same
        // course again.
        state = System::kStart;
        LfoVoice::start();
    }

    void handleParameterChange(int index, float value) override {
        // "Range" scales the outputs and leaves the course alone. Publishing here shows the change
        // without waiting for a tick.
        if (index == kRange) {
            scale = value * kWidestScale;
            publishOutputs();
        } else {
            LfoVoice::handleParameterChange(index, value);
        }
    }

    void sourceHook() override {
        // Worked out on a copy, so the state only ever takes finite values. A NaN would spread
        // through all later steps and never go away.
        ChaoticState next = state;
        for (int step = 0; step < System::kStepsPerTick; ++step)
            next = system.eulerStep(next, timeStep);
        // At high speeds the steps are too long, and the course runs away.
        state = std::isfinite(next.x) && std::isfinite(next.y) && std::isfinite(next.z) ? next : System::kStart;
        publishOutputs();
    }

    float getOutputValue(int index) const override {
        return index >= 0 && index < std::ssize(outputs) ? outputs[index].get() : 0.0f;
    }

private:
    /// At full "Range", a variable spans the output from -10 to 10.
    static constexpr float kWidestScale = 0.1f;

    void setRate(float hz, float secondsPerTick) override {
        // At 2 Hz with ticks of 0.016 seconds, a Lorenz step is 2 * 1 * 0.016 / 32 = 0.001.
        timeStep = hz * System::kTimePerCycle * secondsPerTick / System::kStepsPerTick;
    }

    void publishOutputs() override {
        // Takes -1..1 to 0..1, then to "Min".."Max". At a "Range" of 0.5 the scale is 0.05, so a
        // variable of 10 gives 0.75, while 30 would give 1.25 and is held at 1.
        std::ranges::transform(System::outputsOf(state), outputs.begin(), [this](float variable) {
            return inOutputRange(Fendrel::Dsp::clampUnit((scale * variable + 1.0f) * 0.5f));
        });
    }

    const System& system;
    ChaoticState state = System::kStart;
    float timeStep = 0.0f;
    float scale = 0.0f;
    std::array<Fendrel::Relaxed<float>, System::kOutputNames.size()> outputs{};
};

template <typename System>
ChaoticLfo<System>::ChaoticLfo(const ModuleContext& context)
    : MvnModulator(context), rate(addSettings<LfoRate>()), system(addSettings<System>()) {
    // Evaluated when a text is needed, so it follows the current settings, tempo sync and "Speed
    // x".
    const auto speedText = [this](float value) {
        return rate.speedText(*this, value, rateMultiplier(getParameter(kSpeedMultiplier)));
    };
    const auto speedRange = [this] { return ParameterRange{rate.speedHz(*this, 0.0f), rate.speedHz(*this, 1.0f)}; };
    // The order must match the indices: "Unused" takes the first one, which is why `kMin` starts
    // one later.
    addParameters<kFirstModulatorParameter, kParameterCount>({
        {.name = "Unused"},
        {.name = "Min"},
        {.name = "Max", .defaultValue = 1.0f},
        {.name = "Speed", .defaultValue = 0.25f, .text = speedText, .range = speedRange},
        {.name = "Speed x", .defaultValue = 0.5f, .text = rateMultiplierText},
        {.name = "Range", .defaultValue = 0.5f},
    });
}

template <typename System>
int ChaoticLfo<System>::getNumModulationOutputs() const {
    return static_cast<int>(System::kOutputNames.size());
}

template <typename System>
std::string ChaoticLfo<System>::getDefaultOutputName(int output) const {
    return output >= 0 && output < getNumModulationOutputs() ? System::kOutputNames[output] : "";
}

template <typename System>
std::unique_ptr<Fendrel::IVoiceManager> ChaoticLfo<System>::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// The templates are defined in this source file and declared extern in the header, so a further
// system needs its own line here.
template class ChaoticLfo<LorenzSystem>;
template class ChaoticLfo<RosslerSystem>;

} // namespace Mvn
