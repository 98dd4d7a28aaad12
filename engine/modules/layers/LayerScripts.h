#pragma once

// What scripts can do with a layer, beyond what they can do with any module. GUI thread.

namespace mvnbind {
class Context;
}

namespace Mvn {

void bindLayerScriptApi(mvnbind::Context& context);

} // namespace Mvn
