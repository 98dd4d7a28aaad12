#include "engine/base/threads/Lifetime.h"

#include "engine/base/threads/SpinWait.h"

namespace Fendrel {

Lifetime::Pin::Pin(const Watch& watch) : state(watch.state.get()) {
    if (state)
        ++state->pins;
}

Lifetime::Pin::~Pin() {
    if (state)
        --state->pins;
}

Lifetime::Lifetime() {
    own.state = std::make_shared<State>();
}

Lifetime::~Lifetime() {
    end();
}

void Lifetime::end() {
    own.state->alive = false;
    spinUntilZero(own.state->pins);
}

} // namespace Fendrel
