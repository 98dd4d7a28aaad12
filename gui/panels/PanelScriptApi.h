// The classes with which a product's scripts build its editor. GUI thread only.
#pragma once

namespace mvnbind {
class Context;
}

namespace Fendrel {

/// Once for each script context.
void bindPanelScriptApi(mvnbind::Context& context);

} // namespace Fendrel
