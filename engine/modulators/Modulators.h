#pragma once

// The modules that move the parameters of others, and the utilities that act on them.

namespace Mvn {

class PluginFactory;

void registerModulators(PluginFactory& factory);

} // namespace Mvn
