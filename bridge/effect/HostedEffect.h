// The one way into the effect that the bridge hosts. Any thread may call. Once it is closed, every call answers 0.
#pragma once

#include "bridge/effect/ModuleHandle.h"
#include "engine/base/threads/PublishedPointer.h"
#include "platform/os/GuiCall.h"

namespace Bridge {

/// What the effect is told until a host has said otherwise.
constexpr int kDefaultSampleRate = 44100;
constexpr int kDefaultBlockSize = 512;

/// Equal but for the last bit. Infinities and NaN compare exactly.
bool isNearlyEqual(float a, float b);

/// The text up to its terminator or the end of the buffer. Bytes that are not UTF-8 are read as Windows-1252.
juce::String readText(std::string_view buffer);

/// Marks the message thread as being inside an effect, so that the effect cannot have timers run into itself.
/// A close that has been put off happens as the outermost scope ends, so it must enclose every lock and visit.
class EffectCallScope {
public:
    /// Asks JUCE whether this is the message thread, which takes a lock.
    EffectCallScope();
    /// For calls that the audio thread makes too. It asks JUCE only on the thread that was last found to be the
    /// message thread, so the audio thread takes no lock, or once, when it was that thread before or has its id. A
    /// thread that has just been made the message thread counts from its first dispatch on.
    struct OnAnyThread {};
    explicit EffectCallScope(OnAnyThread);
    ~EffectCallScope();
    EffectCallScope(const EffectCallScope&) = delete;
    EffectCallScope& operator=(const EffectCallScope&) = delete;

    /// For the message thread.
    static bool isOpen() { return insideEffectCallCount > 0; }

private:
    explicit EffectCallScope(bool isMessageThread);

    /// Asks JUCE, and remembers the answer, for the thread that was last found to be the message thread.
    static bool isMessageThread();

    // Atomic because on Linux the message thread changes when the host lends us its own.
    static inline std::atomic<int> insideEffectCallCount = 0;
    static inline std::atomic<juce::Thread::ThreadID> lastMessageThread = nullptr;
    /// Set on the message thread.
    std::optional<Fendrel::GuiCall> call;
};

class HostedEffect {
public:
    using Record = Fendrel::PublishedReference<AEffect>;

    /// Runs the module's entry. Null when that throws or gives no effect.
    static std::unique_ptr<HostedEffect> constructEffect(juce::ModuleHandle::Ptr module, audioMasterCallback host);
    ~HostedEffect() { close(); }

    /// Sends `effClose`, unless the record has lost its magic number, and lets go of the module. It waits for the
    /// calls that are under way, so it must not be made from under one.
    void close();

    /// Access to the record without a lock. The effect is not closed before the last visit has ended.
    Record::Reader visit() const { return effect.read(); }

    /// One call at a time, under the dispatch lock. An exception answers 0.
    std::intptr_t dispatchToEffect(EffectOpcode opcode, int index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                                   float opt = 0.0f) const;
    /// For the audio thread, which must not wait for an editor or a state call.
    std::intptr_t dispatchWithoutLock(EffectOpcode opcode, int index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                                      float opt = 0.0f) const;
    /// Hold it to keep what the effect has handed out valid. Recursive.
    const juce::CriticalSection& getDispatchLock() const { return dispatchLock; }

    struct Text {
        juce::String text;
        bool wasAnswered = false;
    };
    Text askText(EffectOpcode opcode, int index = 0, std::intptr_t value = 0) const;
    bool canDo(const char* ability) const;

    // Automation calls these two on the audio thread, so they take no lock and do not ask JUCE for the message thread.
    float getParameter(int index) const;
    /// Leaves the effect alone when it has the value already.
    void setParameter(int index, float value) const;

    /// A field of the record, such as `&AEffect::numParams`.
    std::int32_t read(std::int32_t AEffect::*field) const;
    bool hasFlags(std::int32_t flags) const { return (read(&AEffect::flags) & flags) == flags; }
    int getUniqueId() const;
    juce::String getVersionText() const;
    /// Until `close` has returned.
    const juce::ModuleHandle& getModule() const { return *module; }

private:
    HostedEffect(juce::ModuleHandle::Ptr source, AEffect& record)
        : module(std::move(source)), effect(Record::Owner(&record)) {}

    juce::ModuleHandle::Ptr module;
    Record effect;
    juce::CriticalSection dispatchLock;
};

} // namespace Bridge
