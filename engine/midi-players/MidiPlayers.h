#pragma once

// The modules that filter, rename, trigger and sequence notes.

namespace Mvn {

class PluginFactory;

void registerMidiPlayers(PluginFactory& factory);

} // namespace Mvn
