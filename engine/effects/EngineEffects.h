#pragma once

// The engine's own effects and containers.

namespace Mvn {

class PluginFactory;

void registerEngineEffects(PluginFactory& factory);

} // namespace Mvn
