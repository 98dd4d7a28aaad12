// Lists that views show and follow. Created, observed and destroyed on the GUI thread.
#pragma once

#include "engine/base/events/Event.h"
#include "engine/base/threads/MainTimer.h"

#include <string>

namespace Fendrel {

class AsyncRunnableQueue;

class IAbstractDataSource {
public:
    IAbstractDataSource() = default;
    /// Observers and the pending call stay with the original.
    IAbstractDataSource(const IAbstractDataSource&) : IAbstractDataSource() {}
    IAbstractDataSource& operator=(const IAbstractDataSource&) { return *this; }
    virtual ~IAbstractDataSource() = default;

    /// Not const: a source may build its list when it is first asked.
    virtual int getNumItems() = 0;

    /// Tells the observers the number of items, on the GUI thread.
    void publish(AsyncRunnableQueue& queue, bool forceAsync = false);

    mvnevents::Event<int /*numItems*/> sizeChanged;
    /// For a view that defers its update: the call ends with the source.
    MainTimer::CallID pendingCall;
};

class IAbstractTextDataSource : public IAbstractDataSource {
public:
    virtual const std::string& getItemText(int index) = 0;
};

} // namespace Fendrel
