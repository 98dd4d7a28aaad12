// A bank or program image as a VST3 host hands it to the bridge, which passes it on to the effect that it hosts. Two
// small effects stand in for ours: one that keeps its state as a chunk and one that lists its parameter values. An
// image that its header rules out must change nothing, and what either saves after a load must load again to the same
// image.
#include "bridge/processor/MVNVSTPluginInstance.h"
#include "tests/fuzz/Target.h"

#include <array>

namespace {

class SmallEffect {
public:
    explicit SmallEffect(bool keepsChunks) {
        record.object = this;
        record.numInputs = record.numOutputs = 2;
        record.numParams = kParameters;
        record.numPrograms = kPrograms;
        record.uniqueID = fourCharCode("Fuzz");
        record.flags = effFlagsCanReplacing | (keepsChunks ? effFlagsProgramChunks : 0);
        record.dispatcher = [](AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                               float) { return of(effect).dispatch(opcode, index, value, ptr); };
        record.getParameter = [](AEffect* effect, std::int32_t index) {
            return of(effect).programs.at(of(effect).current).values.at(index);
        };
        record.setParameter = [](AEffect* effect, std::int32_t index, float value) {
            of(effect).programs.at(of(effect).current).values.at(index) = value;
        };
        record.processReplacing = [](AEffect*, float**, float**, std::int32_t) {};
    }

    AEffect record;

private:
    static constexpr int kParameters = 2;
    static constexpr int kPrograms = 3;

    struct Program {
        std::string name;
        std::array<float, kParameters> values{};
    };

    static SmallEffect& of(AEffect* effect) { return *static_cast<SmallEffect*>(effect->object); }

    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr) {
        char* const text = static_cast<char*>(ptr);
        switch (opcode) {
        case effSetProgram:
            if (value >= 0 && value < kPrograms)
                current = static_cast<int>(value);
            return 0;
        case effGetProgram:
            return current;
        // As ours does, it keeps a name whole, and answers with as much of it as fits.
        case effSetProgramName:
            programs.at(current).name = text;
            return 0;
        case effGetProgramName:
            copyVstText(text, programs.at(current).name, kVstProgramNameSize);
            return 0;
        case effGetProgramNameIndexed:
            if (index < 0 || index >= kPrograms)
                return 0;
            copyVstText(text, programs.at(index).name, kVstProgramNameSize);
            return 1;
        case effGetChunk:
            *static_cast<void**>(ptr) = chunk.data();
            return std::ssize(chunk);
        case effSetChunk:
            chunk.assign(text, static_cast<std::size_t>(value));
            return 0;
        default:
            return 0;
        }
    }

    std::array<Program, kPrograms> programs{{{"One"}, {"Two"}, {"Three"}}};
    int current = 0;
    std::string chunk = "the first chunk";
};

class Bridged {
public:
    explicit Bridged(bool keepsChunks) : effect(keepsChunks) {
        const auto entry = [this](audioMasterCallback) { return &effect.record; };
        bridge = juce::MVNVSTPluginInstance::create(entry, 44100.0, 512, {}, "TARVO", Analytics::Service{});
        Fuzz::expect(bridge != nullptr, "the bridge hosts the effect");
    }

    void load(std::string_view image) const {
        // A block of just that size, so that the address sanitizer sees any read past it.
        const std::vector<char> exact(image.begin(), image.end());
        bridge->setStateInformation(exact.data(), static_cast<int>(exact.size()));
        bridge->setCurrentProgramStateInformation(exact.data(), static_cast<int>(exact.size()));
    }

    /// Both images, the whole bank first.
    std::array<juce::MemoryBlock, 2> images() const {
        std::array<juce::MemoryBlock, 2> both;
        save(both[0], true);
        save(both[1], false);
        return both;
    }

    void expectStableImages() const {
        for (const bool wholeBank : {true, false}) {
            juce::MemoryBlock saved;
            save(saved, wholeBank);
            load({static_cast<const char*>(saved.getData()), saved.getSize()});
            juce::MemoryBlock again;
            save(again, wholeBank);
            Fuzz::expect(again == saved, "a saved image loads to itself");
        }
    }

private:
    void save(juce::MemoryBlock& image, bool wholeBank) const {
        if (wholeBank)
            bridge->getStateInformation(image);
        else
            bridge->getCurrentProgramStateInformation(image);
    }

    SmallEffect effect;
    std::unique_ptr<juce::MVNVSTPluginInstance> bridge;
};

/// Makes this thread the message thread, and keeps JUCE's log quiet.
class MessageThread : private juce::Logger {
public:
    MessageThread() { setCurrentLogger(this); }
    ~MessageThread() override { setCurrentLogger(nullptr); }

private:
    void logMessage(const juce::String&) override {}

    juce::ScopedJuceInitialiser_GUI guiServices;
};

struct Hosts {
    MessageThread messageThread;
    Bridged withChunks{true};
    Bridged withValues{false};
};

std::unique_ptr<Hosts> hosts;

std::int32_t bigEndianField(std::string_view image, std::size_t at) {
    return static_cast<std::int32_t>(juce::ByteOrder::bigEndianInt(image.data() + at));
}

bool isEitherOrder(std::int32_t field, std::int32_t code) {
    return field == code || field == static_cast<std::int32_t>(juce::ByteOrder::swap(static_cast<juce::uint32>(code)));
}

/// An image that its header already rules out: too short for one, of another format or a later version, or of a kind
/// that is neither a program nor a bank.
bool isRefusedAtItsHeader(std::string_view image) {
    constexpr std::size_t kHeaderSize = 28;
    if (image.size() < kHeaderSize || !isEitherOrder(bigEndianField(image, 0), fourCharCode("CcnK")) ||
        bigEndianField(image, 12) > 1)
        return true;
    const std::int32_t kind = bigEndianField(image, 8);
    return !isEitherOrder(kind, fourCharCode("FxCk")) && !isEitherOrder(kind, fourCharCode("FPCh")) &&
           !isEitherOrder(kind, fourCharCode("FxBk")) && !isEitherOrder(kind, fourCharCode("FBCh"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hosts = std::make_unique<Hosts>();
    std::atexit([] { hosts.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    const bool refused = isRefusedAtItsHeader(image);
    for (const Bridged* bridged : {&hosts->withChunks, &hosts->withValues}) {
        if (refused) {
            const auto before = bridged->images();
            bridged->load(image);
            Fuzz::expect(bridged->images() == before, "a refused image changes nothing");
        } else {
            bridged->load(image);
        }
        bridged->expectStableImages();
    }
    return 0;
}
