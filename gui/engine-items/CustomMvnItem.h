// What turns a panel item into one that shows or drives the engine. GUI thread only.
#pragma once

#include "engine/base/events/Event.h"
#include "gui/panels/base/CustomPanelItem.h"

namespace Mvn {

class EngineVst;
class PluginEvents;

// Both are null for an item that belongs to no UI, and for a UI whose plug-in is not the engine.
EngineVst* findEngine(const Fendrel::CustomPanelItem& item);
PluginEvents* findPluginEvents(const Fendrel::CustomPanelItem& item);

template <std::derived_from<Fendrel::CustomPanelItem> Base>
class CustomMvnItem : public Base {
public:
    using Base::Base;

    EngineVst* getEngine() const { return findEngine(*this); }
    PluginEvents* getPluginEvents() const { return findPluginEvents(*this); }

    void init(const mvnjson::value& description, Fendrel::CustomPluginUI& ui) override {
        Base::init(description, ui);
        subscriptions.unsubscribeAll();
        if (PluginEvents* const hub = getPluginEvents())
            subscribeTo(*hub);
    }

protected:
    /// Fills `subscriptions`, which end with the item.
    virtual void subscribeTo(PluginEvents& /*hub*/) {}

    void onRetire() override {
        subscriptions.unsubscribeAll();
        Base::onRetire();
    }

    mvnevents::ScopedCallbacksHolder subscriptions;
};

/// Tells whoever keeps something that belongs to a module when to let go of it, and when to look for it again.
class EngineStateWatch {
public:
    virtual ~EngineStateWatch() = default;

protected:
    /// May come without a release before it, and several times over.
    virtual void reloadFromEngine() = 0;
    virtual void releaseEngineData() = 0;

    /// Scripts may run while the engine deletes modules. What they ask for then has to wait for the reload.
    void watchState(EngineVst& engine, mvnevents::ScopedCallbacksHolder& holder);
};

template <typename Base>
class CustomMvnItemWithStateWatch : public CustomMvnItem<Base>, protected EngineStateWatch {
public:
    using CustomMvnItem<Base>::CustomMvnItem;

protected:
    void subscribeTo(PluginEvents&) override { watchState(*this->getEngine(), this->subscriptions); }

    void onRetire() override {
        releaseEngineData();
        CustomMvnItem<Base>::onRetire();
    }
};

} // namespace Mvn
