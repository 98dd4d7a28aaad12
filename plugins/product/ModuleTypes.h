#pragma once

// The modules that the product is built with.

namespace mvnbind {
class Context;
}

namespace Mvn {

class PluginFactory;

/// Registers every type. The factory goes with the last plug-in instance, so each new instance calls this.
void registerModuleTypes(PluginFactory& factory);

/// Binds the types that have script members of their own, each as an heir of the class of its kind.
void registerScriptBaseClasses(mvnbind::Context& context);

} // namespace Mvn
