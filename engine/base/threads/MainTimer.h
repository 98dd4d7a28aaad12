// Runs registered calls periodically on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Fendrel {

class GuiTimer;

class MainTimer {
    struct Call;

public:
    /// Answers whether it wants to run again.
    using Function = std::function<bool()>;

    static constexpr std::uint32_t kEveryTick = 0;

    /// Keeps a call scheduled: destroying or overwriting the handle cancels it. It may outlive its timer.
    class [[nodiscard]] CallID {
    public:
        CallID() = default;
        CallID(CallID&&) noexcept = default;
        CallID& operator=(CallID&& other) noexcept;
        ~CallID() { cancel(); }

        /// False when the handle is empty: never bound, cancelled, or its call has answered false.
        bool isScheduled() const;
        /// Any thread. A run that has begun is not waited for.
        void cancel();
        void setInterval(std::uint32_t intervalMs);

    private:
        friend class MainTimer;
        std::weak_ptr<Call> call;
    };

    /// Ticks every `periodMs` (1 for 0) on the calling thread, which is the GUI thread.
    explicit MainTimer(int periodMs);
    /// Runs nothing. A call may destroy its own timer.
    ~MainTimer();
    MainTimer(const MainTimer&) = delete;
    MainTimer& operator=(const MainTimer&) = delete;

    /// Runs `function` at each tick that comes `intervalMs` or more after now or after its last run. Any thread.
    CallID scheduleCall(std::uint32_t intervalMs, Function function);

    template <typename T>
    CallID scheduleCall(T* object, bool (T::*method)(), std::uint32_t intervalMs) {
        return scheduleCall(intervalMs, [object, method] { return (object->*method)(); });
    }

    /// Cancels a call; with `runNow` it runs one last time, here. Nothing happens for an empty handle.
    static void cancelCall(CallID& id, bool runNow);

    /// One tick. It is refused while a call of any main timer runs, as under a message box that a call has opened.
    void fire();

private:
    struct Schedule;

    std::shared_ptr<Schedule> schedule;
    std::unique_ptr<GuiTimer> ticker;
};

} // namespace Fendrel
