#pragma once

// The modules that the product is built with.

namespace Mvn {

class PluginFactory;

/// Registers every type. The factory goes with the last plug-in instance, so each new instance calls this.
void registerModuleTypes(PluginFactory& factory);

} // namespace Mvn
