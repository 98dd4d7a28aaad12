#include "engine/script/ScriptContextOwner.h"

#include "engine/script/Class.h"
#include "platform/os/Messages.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace Mvn {
namespace {

constexpr int kScriptTimerPeriodMs = 100;

std::mutex applicationNameMutex;
std::string applicationName = "Morvane";

void alert(const char* text) {
    Fendrel::showMessage(getApplicationName(), text);
}

/// Answers the index of the pressed button. Captions beyond the third are not shown.
int alertEx(const char* caption, const char* text, std::vector<std::string> buttons, int icon) {
    using Fendrel::MessageIcon;
    constexpr size_t kMaxButtons = 3;
    buttons.resize(std::min(buttons.size(), kMaxButtons));
    return Fendrel::showMessage({
        .title = caption,
        .text = text,
        .icon = icon == 1 ? MessageIcon::warning : (icon == 2 ? MessageIcon::error : MessageIcon::information),
        .buttons = static_cast<Fendrel::MessageButtons>(std::max<size_t>(buttons.size(), 1)),
        .captions = buttons,
    });
}

/// A sleep ends no later than the script's time: it would hold up the host as a loop does.
void sleepFor(const mvnbind::Context& context, int milliseconds) {
    std::this_thread::sleep_for(
        std::min<std::chrono::nanoseconds>(std::chrono::milliseconds(milliseconds), context.timeLeft()));
}

} // namespace

std::string getApplicationName() {
    const std::scoped_lock lock(applicationNameMutex);
    return applicationName;
}

void setApplicationName(const std::string& name) {
    const std::scoped_lock lock(applicationNameMutex);
    applicationName = name;
}

/// Evaluates its code, or without code calls its script method "tick", until that gives the empty text.
class ScriptContextOwner::JsTimer : public mvnbind::Scriptable, public std::enable_shared_from_this<JsTimer> {
public:
    JsTimer(ScriptContextOwner& creator, const char* firstCode) : code(firstCode), owner(creator) {}

    void start(int ms) {
        // The run holds on to the timer, whose script may abort it.
        call = owner.scriptTimer.scheduleCall(0, [this] { return shared_from_this()->run(); });
        setMs(ms);
    }

    void abort() {
        call.cancel();
        invalidateScriptObject();
        std::erase(owner.jsTimers, shared_from_this());
    }

    int getMs() const { return intervalMs; }

    /// A negative interval wraps round to weeks, and so pauses the timer.
    void setMs(int ms) {
        intervalMs = ms;
        call.setInterval(static_cast<uint32_t>(ms));
    }

    std::string code;

private:
    bool run() {
        const std::string result = code.empty() ? tick() : owner.evaluate(std::string(code));
        if (result.empty() && call.isScheduled())
            abort();
        return !result.empty();
    }

    /// A failure goes to the main timer, which tries again at its next tick. A tick that ran out of time has had its
    /// box, and is not tried again: it would hold up the host every time.
    std::string tick() {
        const auto context = owner.context;
        try {
            return context ? context->callScriptMethod<std::string>(this, "tick") : std::string();
        } catch (const mvnbind::ScriptTimeoutException&) {
            return {};
        }
    }

    ScriptContextOwner& owner;
    Fendrel::MainTimer::CallID call;
    int intervalMs = 0;
};

ScriptContextOwner::ScriptContextOwner() : scriptTimer(kScriptTimerPeriodMs) {}

ScriptContextOwner::~ScriptContextOwner() {
    ScriptContextOwner::destroyScriptContext();
    while (!jsTimers.empty())
        jsTimers.back()->abort();
}

void ScriptContextOwner::createScriptContext() {
    ScriptContextOwner::destroyScriptContext();
    context = mvnbind::Context::create();
    if (!context)
        return;

    context->function("alert", alert);
    context->function("alertEx", alertEx);
    context->function("debug", [](const std::string&) {});
    const mvnbind::Context* sleeping = context.get();
    context->function("sleep", [sleeping](int milliseconds) { sleepFor(*sleeping, milliseconds); });

    mvnbind::Class<JsTimer>(*context)
        .method("abort", &JsTimer::abort)
        .field("code", &JsTimer::code)
        .property("ms", &JsTimer::getMs, &JsTimer::setMs);
    mvnbind::Class<ScriptContextOwner>(*context).method("createTimer", &ScriptContextOwner::createTimer);
}

void ScriptContextOwner::destroyScriptContext() {
    invalidateScriptObject();
    context.reset();
}

std::string ScriptContextOwner::evaluate(const std::string& code) {
    const auto running = context;
    if (!running)
        return {};

    try {
        auto [succeeded, text] = running->evaluate(code);
        if (succeeded)
            return text;
        Fendrel::showMessage("Script Error", text);
    } catch (const std::exception&) {
        // There is no memory for the text or its box, and so none for another report.
    }
    return {};
}

ScriptContextOwner::JsTimer* ScriptContextOwner::createTimer(const char* code, int intervalMs) {
    const auto& timer = jsTimers.emplace_back(std::make_shared<JsTimer>(*this, code));
    timer->start(intervalMs);
    return timer.get();
}

} // namespace Mvn
