#pragma once

// The stored form of a rack: an array of module states, each of which may ask for clones of itself.

#include "engine/base/json/Value.h"

#include <functional>

namespace Mvn {

/// Calls `visit` with the state of every module that the array describes, in order. An element with "numClones" is
/// followed by that many copies, whose names end in "[2]", "[3]" and so on.
void forEachModuleState(const mvnjson::array& elements, const std::function<void(const mvnjson::value&)>& visit);

} // namespace Mvn
