#include "platform/kit/Ref.h"

namespace Kit {

void Counted::release() {
    if (--references > 0)
        return;
    // A destructor may hand the object to code that takes and drops a reference; that must not delete it again.
    constexpr int kDying = 1 << 30;
    references = kDying;
    aboutToBeDeleted();
    delete this;
}

} // namespace Kit
