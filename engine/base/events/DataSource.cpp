#include "engine/base/events/DataSource.h"

#include "engine/base/threads/AsyncRunnableQueue.h"

namespace Fendrel {

void IAbstractDataSource::publish(AsyncRunnableQueue& queue, bool forceAsync) {
    queue.postEvent(sizeChanged, getNumItems(), forceAsync);
}

} // namespace Fendrel
