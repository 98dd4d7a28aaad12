#pragma once

// The filter modules.

namespace Mvn {

class PluginFactory;

void registerFilters(PluginFactory& factory);

} // namespace Mvn
