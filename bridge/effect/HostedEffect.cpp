/*
 * Creates an effect from its module's entry point, passes calls to it and closes it. Calls reach
 * the record through `visit`, which yields nothing once `close` has taken the record away, so late
 * calls get zero or do nothing. Dispatcher calls run one at a time under `dispatchLock`, while
 * parameters and record fields are read without it. `EffectCallScope` marks the time that the
 * message thread spends inside the effect.
 */
#include "bridge/effect/HostedEffect.h"
#include "platform/kit/graphics/Utf8.h"

#include <cfenv>
#include <juce_events/juce_events.h>

namespace Bridge {
namespace {

/// Vendors pack a version into one number in several ways, which only its size tells apart.
std::array<std::uint32_t, 4> splitVersion(std::uint32_t version) {
    if (version < 10)
        return {version, 0, 0, 0};
    if (version < 0x10000) {
        // One decimal digit for each part, and a fifth digit is dropped: 1234 and 12345 both give
        // 1.2.3.4.
        const std::uint32_t digits = version < 10000 ? version : version / 10;
        return {digits / 1000, digits / 100 % 10, digits / 10 % 10, digits % 10};
    }
    if (version < 0x650000)
        return {version >> 16, version >> 8 & 0xFF, version & 0xFF, 0};
    // Decimal fields, with three digits for the last: 12345678 gives 1.23.45.678.
    return {version / 10000000, version / 100000 % 100, version / 1000 % 100, version % 1000};
}

} // namespace

bool isNearlyEqual(float a, float b) {
    using Limits = std::numeric_limits<float>;
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b;
    // The tolerance grows with the larger value and is about 1.2e-7 near 1. `Limits::min()` keeps
    // it above zero when both values are zero or tiny.
    return std::abs(a - b) <= std::max(Limits::min(), Limits::epsilon() * std::max(std::abs(a), std::abs(b)));
}

juce::String readText(std::string_view buffer) {
    // Not String::createStringFromData, which takes a start that looks like a byte order mark for one, so that a name
    // could read as UTF-16, or lose its first character on the next load.
    const std::string_view text = buffer.substr(0, buffer.find('\0'));
    // JUCE's own check lets overlong forms and surrogates through, which would then reach the name as they stand.
    if (Kit::isWellFormedUtf8(text))
        return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    // Anything else is read as Windows-1252, one character for each byte, so a lone 0xE9 becomes
    // é.
    juce::String result;
    for (const char byte : text)
        result += juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage(static_cast<juce::uint8>(byte));
    return result;
}

EffectCallScope::EffectCallScope() : EffectCallScope(isMessageThread()) {}

// The comparison comes first, so other threads are normally turned away after one atomic load.
// Until some scope has stored the message thread's id, this constructor counts nothing.
EffectCallScope::EffectCallScope(OnAnyThread)
    : EffectCallScope(juce::Thread::getCurrentThreadId() == lastMessageThread.load(std::memory_order_relaxed) &&
                      isMessageThread()) {}

EffectCallScope::EffectCallScope(bool isMessageThread) {
    if (!isMessageThread)
        return;
    ++insideEffectCallCount;
    call.emplace();
}

bool EffectCallScope::isMessageThread() {
    // Not const, because a failed `compare_exchange_strong` writes the value it found into it.
    juce::Thread::ThreadID self = juce::Thread::getCurrentThreadId();
    if (!juce::MessageManager::existsAndIsCurrentThread()) {
        // No longer the message thread, or a new thread with the same id: it need not ask again.
        lastMessageThread.compare_exchange_strong(self, nullptr, std::memory_order_relaxed);
        return false;
    }
    lastMessageThread.store(self, std::memory_order_relaxed);
    return true;
}

EffectCallScope::~EffectCallScope() {
    // `call` records whether the constructor counted, so the count stays balanced whatever the
    // thread's standing is by now.
    if (!call)
        return;
    call.reset();
    --insideEffectCallCount;
}

std::unique_ptr<HostedEffect> HostedEffect::constructEffect(juce::ModuleHandle::Ptr module, audioMasterCallback host) {
    const EffectCallScope scope;
    // The effect's code starts from the default floating-point environment. It is set again after
    // the entry point, which may have changed the rounding or the exception masks.
    std::fesetenv(FE_DFL_ENV);
    juce::Logger::writeToLog("Creating VST instance: " + module->name);

    AEffect* record = nullptr;
    try {
        record = module->entry(host);
    } catch (...) {
        return nullptr;
    }
    if (record == nullptr || record->magic != kEffectMagic)
        return nullptr;

    std::fesetenv(FE_DFL_ENV);
    record->resvd2 = 0;
    return std::unique_ptr<HostedEffect>(new HostedEffect(std::move(module), *record));
}

void HostedEffect::close() {
    // The record belongs to the module: the owner that comes back only keeps it from readers.
    const Record::Owner closed = effect.exchange(nullptr);
    AEffect* const record = closed.get();
    // The record was taken away first, so calls that start now find none. The lock then waits for
    // a dispatcher call still running on another thread.
    const juce::ScopedLock lock(dispatchLock);
    if (record != nullptr && record->magic == kEffectMagic) {
        std::fesetenv(FE_DFL_ENV);
        record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    }
    // Comes last, since the dispatcher's code lives in the module. A second `close` finds no
    // record and sends no `effClose`.
    module = nullptr;
}

std::intptr_t HostedEffect::dispatchToEffect(EffectOpcode opcode, int index, std::intptr_t value, void* ptr,
                                             float opt) const {
    const EffectCallScope scope;
    // The lock is re-entrant, so an effect that calls the host from within its dispatcher can be
    // dispatched to again on the same thread.
    const juce::ScopedLock lock(dispatchLock);
    return dispatchWithoutLock(opcode, index, value, ptr, opt);
}

std::intptr_t HostedEffect::dispatchWithoutLock(EffectOpcode opcode, int index, std::intptr_t value, void* ptr,
                                                float opt) const {
    const auto record = visit();
    try {
        return record ? record->dispatcher(record.get(), opcode, index, value, ptr, opt) : 0;
    } catch (...) {
        // An exception looks like an effect that is closed or does not answer: callers such as
        // `askPin` take 0 as no answer.
        return 0;
    }
}

HostedEffect::Text HostedEffect::askText(EffectOpcode opcode, int index, std::intptr_t value) const {
    // Zero-filled, so an effect that writes nothing yields an empty text. One that writes but
    // returns 0 still has its text passed on, with `wasAnswered` false.
    std::array<char, 512> buffer{};
    const bool wasAnswered = dispatchToEffect(opcode, index, value, buffer.data()) != 0;
    return {readText({buffer.data(), buffer.size()}), wasAnswered};
}

bool HostedEffect::canDo(const char* ability) const {
    // Both 0, for "don't know", and a negative answer count as no.
    return dispatchToEffect(effCanDo, 0, 0, const_cast<char*>(ability)) > 0;
}

float HostedEffect::getParameter(int index) const {
    const auto record = visit();
    return record ? record->getParameter(record.get(), index) : 0.0f;
}

void HostedEffect::setParameter(int index, float value) const {
    const EffectCallScope scope(EffectCallScope::OnAnyThread{});
    const auto record = visit();
    // A value that the effect already holds is not sent again.
    if (record && !isNearlyEqual(record->getParameter(record.get(), index), value))
        record->setParameter(record.get(), index, value);
}

std::int32_t HostedEffect::read(std::int32_t AEffect::*field) const {
    const auto record = visit();
    return record ? record.get()->*field : 0;
}

int HostedEffect::getUniqueId() const {
    const auto record = visit();
    if (!record)
        return 0;
    // Without an id of its own, the effect gets the hash of its module's path, which changes when
    // the file is moved.
    return record->uniqueID != 0 ? record->uniqueID : module->file.hashCode();
}

juce::String HostedEffect::getVersionText() const {
    auto version = static_cast<std::int32_t>(dispatchToEffect(effGetVendorVersion));
    // Both 0 and -1 count as no answer, and the version field of the record is used instead.
    if (version == 0 || version == -1)
        version = read(&AEffect::version);
    if (version == 0)
        return {};

    juce::StringArray numbers;
    for (const std::uint32_t number : splitVersion(static_cast<std::uint32_t>(version)))
        numbers.add(juce::String(number));
    return numbers.joinIntoString(".");
}

} // namespace Bridge
