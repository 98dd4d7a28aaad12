// Ownership of COM objects.
#pragma once

#include "platform/kit/Handle.h"

#include <unknwn.h>

namespace Kit::Win32 {

inline void releaseInterface(IUnknown* object) {
    object->Release();
}

template <typename Interface>
using Com = Handle<Interface, releaseInterface>;

} // namespace Kit::Win32
