/*
 * Registers as a client of its provider while that is set, and passes each reading on to the view.
 */
#include "gui/widgets/displays/ChannelVuMeterBase.h"

#include "engine/base/display/VuMeterProvider.h"

namespace Fendrel {

ChannelVuMeterBase::~ChannelVuMeterBase() {
    if (provider)
        provider->removeClient();
}

// Null only lets go of the old provider. Setting the same one again removes and re-adds the
// client.
void ChannelVuMeterBase::setProvider(VuMeterProvider* newProvider) {
    if (provider)
        provider->removeClient();
    setMeterValue(0);
    provider = newProvider;
    if (provider)
        provider->addClient();
}

void ChannelVuMeterBase::update() {
    if (!provider) {
        showLevel(0);
        lastLevel = 0;
        return;
    }
    showLevel(provider->getChannelLevel(channel, lastLevel));
    provider->restartChannel(channel);
}

} // namespace Fendrel
