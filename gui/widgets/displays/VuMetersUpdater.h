// One timer that refreshes the level meters of all editors in the process. GUI thread only.
#pragma once

#include <memory>
#include <vector>

namespace Fendrel {

class GuiTimer;

class VuMetersUpdater {
public:
    /// Is updated on every tick of its life, in order of construction.
    class Client {
    public:
        Client();
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;
        virtual ~Client();

        virtual void update() = 0;
    };

    static constexpr int kDefaultPeriodMs = 33;

    /// Takes a project's `vuMetersPeriodMs`: 0 leaves the period as it is.
    static void setPeriod(int newPeriodMs);

    VuMetersUpdater();
    ~VuMetersUpdater();

private:
    void add(Client& client);
    void remove(Client& client);
    void startTimer();
    void tick();

    int periodMs = kDefaultPeriodMs;
    std::vector<Client*> clients;
    /// Exists only while there are clients, so that closed editors cost nothing.
    std::unique_ptr<GuiTimer> timer;
};

} // namespace Fendrel
