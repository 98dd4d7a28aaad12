// A stereo effect that doubles its input and records what the bridge asks of it, and the fixture that hosts it.
#pragma once

#include "bridge/processor/MVNVSTPluginInstance.h"

#include <gmock/gmock.h>
#include <set>

namespace Testing {

// The arguments of one dispatcher call. The order of the fields matters, because the dispatcher
// fills them by position. `ptr` is recorded as an address, without what it points to.
struct Call {
    std::int32_t opcode = 0;
    std::int32_t index = 0;
    std::intptr_t value = 0;
    void* ptr = nullptr;
    float opt = 0.0f;
};

// The bridge sees only `record`, whose callbacks find their way back through its `object` pointer.
// That pointer holds this object's address, so a copy's record would still lead to the original.
struct FakeEffect {
    struct Program {
        std::string name;
        std::array<float, 2> values{};
        bool operator==(const Program&) const = default;
    };

    FakeEffect() {
        record.object = this;
        record.numInputs = record.numOutputs = record.numParams = 2;
        record.numPrograms = 3;
        record.flags = effFlagsCanReplacing;
        // The callbacks are plain function pointers, so the lambdas capture nothing and get the
        // object from `of`.
        record.dispatcher = [](AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                               float opt) {
            return of(effect).dispatch({opcode, index, value, ptr, opt});
        };
        record.getParameter = [](AEffect* effect, std::int32_t index) { return of(effect).program().values.at(index); };
        record.setParameter = [](AEffect* effect, std::int32_t index, float value) {
            of(effect).program().values.at(index) = value;
            ++of(effect).parameterWrites;
        };
        record.process = record.processReplacing = process<float>;
        record.processDoubleReplacing = process<double>;
    }

    static FakeEffect& of(AEffect* effect) { return *static_cast<FakeEffect*>(effect->object); }
    Program& program() { return programs.at(currentProgram); }

    template <typename Sample>
    static void process(AEffect* effect, Sample** inputs, Sample** outputs, std::int32_t frames) {
        // Read at each call, so a test that clears the flag gets the adding behaviour. With 0.25
        // coming in and 0.1 already in the output, the result is 0.5 when replacing and 0.6
        // otherwise.
        const bool replaces = (effect->flags & effFlagsCanReplacing) != 0;
        for (int channel = 0; channel < effect->numOutputs; ++channel)
            for (int i = 0; i < frames; ++i)
                outputs[channel][i] = 2 * inputs[channel][i] + (replaces ? 0 : outputs[channel][i]);
    }

    std::intptr_t dispatch(const Call& call) {
        // Recorded before anything answers, so calls that `answers` takes over show up as well.
        calls.push_back(call);
        // An entry in `answers` replaces the built-in reaction entirely: with one for
        // effSetProgram, `currentProgram` changes only if the entry changes it.
        if (const auto special = answers.find(call.opcode); special != answers.end())
            return special->second(call);

        char* const text = static_cast<char*>(call.ptr);
        if (call.opcode == effSetProgram)
            currentProgram = call.value;
        else if (call.opcode == effSetProgramName)
            program().name = text;
        else if (call.opcode == effGetProgramName)
            copyVstText(text, program().name, 256);
        else if (call.opcode == effGetProgram)
            return currentProgram;
        // Opcodes without a branch of their own give 0. The text is looked up only for effCanDo,
        // as `ptr` need not be text for others.
        return call.opcode == effCanDo && abilities.contains(text);
    }

    // Calls in the other direction, from effect to host. `host` must be set first, which
    // `Bridged::start` does on creating the bridge.
    std::intptr_t askHost(std::int32_t opcode, int index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                          float opt = 0.0f) {
        return host(&record, opcode, index, value, ptr, opt);
    }

    /// One field of each call with this opcode so far.
    template <typename Field = std::intptr_t>
    std::vector<Field> received(EffectOpcode opcode, Field Call::*field = &Call::value) const {
        std::vector<Field> fields;
        for (const Call& call : calls)
            if (call.opcode == opcode)
                fields.push_back(call.*field);
        return fields;
    }

    std::vector<int> takeOpcodes() {
        std::vector<int> opcodes;
        // Takes the calls out of the record, so a later `received` or `takeOpcodes` sees only what
        // came after.
        for (const Call& call : std::exchange(calls, {}))
            opcodes.push_back(call.opcode);
        return opcodes;
    }

    AEffect record;
    audioMasterCallback host = nullptr;
    std::map<std::int32_t, std::function<std::intptr_t(const Call&)>> answers;
    std::set<std::string> abilities;
    // The sizes here must agree with the numPrograms of 3 and numParams of 2 that the record
    // announces, since access goes through `at`.
    std::array<Program, 3> programs{{{"One", {0.1f, 0.2f}}, {"Two", {0.3f, 0.4f}}, {"Three", {0.5f, 0.6f}}}};
    std::intptr_t currentProgram = 0;
    int parameterWrites = 0;
    std::vector<Call> calls;
};

/// Makes this thread the message thread, and keeps JUCE's log out of the test's output.
class MessageThread : private juce::Logger {
public:
    MessageThread() { setCurrentLogger(this); }
    // JUCE holds a bare pointer to its logger, so it has to let go before this object is gone.
    ~MessageThread() override { setCurrentLogger(nullptr); }

    /// False when it has not come true after a long time.
    static bool runUntil(const std::function<bool()>& condition) {
        // Up to 10000 rounds of 2 ms make about 20 seconds. The condition is asked once more after
        // the loop, even when it has just been true, so it should bear being repeated.
        for (int round = 0; round < 10000 && !condition(); ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        return condition();
    }

private:
    void logMessage(const juce::String&) override {}

    juce::ScopedJuceInitialiser_GUI guiServices;
};

// The members are destroyed in reverse order, so the bridge goes while the effect that it hosts
// still exists, and JUCE's services outlast both.
struct Bridged : testing::Test, MessageThread {
    void start(int blockSize = 512, const Analytics::Service& service = {}) {
        // A second `start` ends the old bridge before a new one gets the same effect. The effect's
        // programs and recorded calls carry over.
        bridge.reset();
        const auto entry = [this](audioMasterCallback host) {
            // Kept so that `askHost` can call back into the bridge.
            effect.host = host;
            return &effect.record;
        };
        bridge = juce::MVNVSTPluginInstance::create(entry, 44100.0, blockSize, {1}, "TARVO", service);
    }

    FakeEffect effect;
    std::unique_ptr<juce::MVNVSTPluginInstance> bridge;
};

} // namespace Testing
