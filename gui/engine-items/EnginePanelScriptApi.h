// The script classes of the items that show or drive the engine. GUI thread only.
#pragma once

namespace mvnbind {
class Context;
}

namespace Mvn {

/// Once for each script context, after `Fendrel::bindPanelScriptApi`, whose classes these derive from.
void bindEnginePanelScriptApi(mvnbind::Context& context);

} // namespace Mvn
