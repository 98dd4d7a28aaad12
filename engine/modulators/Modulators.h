#pragma once

// The modules that move the parameters of others.

namespace Mvn {

class PluginFactory;

void registerModulators(PluginFactory& factory);

} // namespace Mvn
