#pragma once

// What scripts can do with modules. GUI thread.

namespace mvnbind {
class Context;
}

namespace Mvn {

/// Binds the class of all modules, and those of effects, modulators, oscillators and MIDI players as its heirs.
void bindModuleScriptApi(mvnbind::Context& context);

} // namespace Mvn
