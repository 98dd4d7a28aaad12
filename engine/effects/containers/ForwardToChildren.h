#pragma once

// The one way in which a container hands a call that it has taken on to each of its children. The caller's thread.

#include "engine/modules/core/MvnPlugin.h"

#include <functional>

namespace Mvn {

/// Makes the call, a member of the module bases or a function of a module, with `arguments` on each module that
/// `children` visits, in its order.
template <typename Children, typename Call, typename... Arguments>
void forwardToChildren(const Children& children, Call call, Arguments&&... arguments) {
    children([&](MvnPlugin& child) { std::invoke(call, child, arguments...); });
}

} // namespace Mvn
