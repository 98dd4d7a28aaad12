#pragma once

// What the rest of the engine asks of the primary instrument through the hub. The requests are served for as long as
// this object lives. GUI thread.

#include "engine/base/events/Event.h"

namespace Mvn {

class MvnInstrument;

class HubRequests final : mvnevents::ScopedCallbacksHolder {
public:
    explicit HubRequests(MvnInstrument& primaryInstrument);

private:
    void serveModules();
    void serveLinks();

    MvnInstrument& instrument;
};

} // namespace Mvn
