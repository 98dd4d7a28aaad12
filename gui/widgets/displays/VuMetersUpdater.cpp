/*
 * Clients enter themselves in one shared updater when they are constructed and leave it when they
 * are destroyed. The updater's timer starts with the first client and goes with the last, and on
 * each tick it calls their updates in turn.
 */
#include "gui/widgets/displays/VuMetersUpdater.h"

#include "engine/base/process/Executionner.h"
#include "platform/os/GuiTimer.h"

namespace Fendrel {

using Instance = Executionner<VuMetersUpdater>;

VuMetersUpdater::Client::Client() {
    Instance::get().add(*this);
}

VuMetersUpdater::Client::~Client() {
    if (VuMetersUpdater* updater = Instance::find())
        updater->remove(*this);
}

VuMetersUpdater::VuMetersUpdater() = default;
VuMetersUpdater::~VuMetersUpdater() = default;

void VuMetersUpdater::setPeriod(int newPeriodMs) {
    if (newPeriodMs <= 0)
        return;
    VuMetersUpdater& updater = Instance::get();
    updater.periodMs = newPeriodMs;
    // A running timer keeps the period it was built with, so it is replaced. Without one, the next
    // client to be added starts a timer with the new period.
    if (updater.timer)
        updater.startTimer();
}

void VuMetersUpdater::add(Client& client) {
    clients.push_back(&client);
    if (!timer)
        startTimer();
}

void VuMetersUpdater::remove(Client& client) {
    std::erase(clients, &client);
    if (clients.empty())
        timer.reset();
}

void VuMetersUpdater::startTimer() {
    timer = std::make_unique<GuiTimer>(periodMs, [this] { tick(); });
}

void VuMetersUpdater::tick() {
    // By index, which stays safe should an update ever add or remove a client.
    for (std::size_t index = 0; index < clients.size(); ++index)
        clients[index]->update();
}

} // namespace Fendrel
