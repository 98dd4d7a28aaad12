#pragma once

// An ordered list of modules of one kind. Any thread may walk it, without a lock. The GUI thread edits it by publishing
// a changed copy and waiting for the walks of the old one, so it must not edit a rack from inside a walk of that rack.

#include "engine/base/plugin/TimestampName.h"
#include "engine/base/threads/PublishedPointer.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/racks/RackState.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace Fendrel {

/// A rack deletes modules only when it is told to, so a module can be in several. The owner empties the rack that
/// holds them all with `removeAll(true)` before it goes.
template <typename T>
class InternalPluginRack : public Serializable {
public:
    using List = std::vector<T*>;

    /// The list as it was when this was made: `for (T* each : rack.read())`.
    class View {
    public:
        auto begin() const { return list->begin(); }
        auto end() const { return list->end(); }
        int size() const { return static_cast<int>(list->size()); }
        bool empty() const { return list->empty(); }
        T* operator[](int index) const { return (*list)[static_cast<std::size_t>(index)]; }

    private:
        friend class InternalPluginRack;
        // An empty rack is read without a reader: the count is a locked operation, and most racks of a product are
        // empty on every block.
        explicit View(const InternalPluginRack& rack)
            : list(rack.holdsNone.load(std::memory_order_acquire)
                       ? PublishedPointer<const List>::Reader::unheld(&kNoModules)
                       : rack.modules.read()) {}

        typename PublishedPointer<const List>::Reader list;
    };

    explicit InternalPluginRack(Mvn::InstrumentBase& ownerInstrument) : instrument(ownerInstrument) {}

    /// A new module of this rack's kind, started but not in the list. Null for an unknown type.
    virtual PluginPtr<T> createPlugin(const std::string& typeId, const std::string& uid) = 0;

    [[nodiscard]] View read() const { return View(*this); }
    /// For walks that edit the rack, or run handlers that might.
    List copyList() const { return *modules.read(); }
    int size() const { return read().size(); }
    /// True only while the rack is empty; false also for a moment around an edit that empties it.
    bool surelyEmpty() const { return holdsNone.load(std::memory_order_acquire); }

    /// -1 when no module has that uid.
    int indexOf(std::string_view uid) const {
        const View list = read();
        const auto found = std::ranges::find_if(list, [&](const T* each) { return each->getUid() == uid; });
        return found == list.end() ? -1 : static_cast<int>(found - list.begin());
    }

    /// Publishes a copy of the list, after `editor` has changed it.
    template <typename Editor>
    void editModules(Editor editor) {
        modules.update([&](List& list) {
            editor(list);
            if (!list.empty())
                holdsNone = false;
        });
        holdsNone = modules.get()->empty();
    }

    void addPlugin(T* plugin) {
        editModules([=](List& list) { list.push_back(plugin); });
    }

    void addPluginToFront(T* plugin) {
        editModules([=](List& list) { list.insert(list.begin(), plugin); });
    }

    /// Makes a module and appends it, or puts it in the place of the one with that uid, which is deleted. Null, with
    /// nothing changed, for an unknown type.
    T* addPlugin(const std::string& typeId, std::string uid) {
        const int index = indexOf(uid);
        T* const replaced = index < 0 ? nullptr : read()[index];
        if (replaced)
            replaced->setUid(makeTimestampName());

        T* const created = createPlugin(typeId, uid).release();
        if (!created) {
            if (replaced)
                replaced->setUid(uid);
            return nullptr;
        }
        created->setInstanceName(created->getDisplayName());

        if (replaced) {
            const Mvn::InstrumentBase::Removal removal(instrument);
            beforeLeaving(index);
            editModules([=](List& list) { std::ranges::replace(list, replaced, created); });
            replaced->deletePlugin();
        } else {
            addPlugin(created);
        }
        return created;
    }

    /// Takes a module out of the list without deleting it. Null when none has that uid.
    T* detachPlugin(std::string_view uid) {
        const int index = indexOf(uid);
        if (index < 0)
            return nullptr;
        T* const detached = read()[index];
        beforeLeaving(index);
        editModules([=](List& list) { list.erase(list.begin() + index); });
        return detached;
    }

    void replaceModules(List list, bool deleteOld) {
        const bool none = list.empty();
        if (!none)
            holdsNone = false;
        const auto old = modules.exchange(std::make_unique<List>(std::move(list)));
        if (none)
            holdsNone = true;
        if (!deleteOld || old->empty())
            return;
        const Mvn::EditLock::Edit edit(instrument.getEditLock());
        for (T* each : *old)
            each->deletePlugin();
    }

    /// Lists those modules of another rack that `wanted` accepts, in their order, and nothing else.
    template <typename Predicate>
    void selectFrom(const InternalPluginRack& all, Predicate wanted) {
        List list = all.copyList();
        std::erase_if(list, [&](const T* each) { return !wanted(*each); });
        replaceModules(std::move(list), false);
    }

    void removeAll(bool deleteModules) { replaceModules({}, deleteModules); }

    void getState(mvnjson::value& out) override {
        out = mvnjson::value(mvnjson::Kind::Array);
        for (T* each : read()) {
            mvnjson::value state(mvnjson::Kind::Object);
            each->getState(state);
            out.append(std::move(state));
        }
    }

    /// Replaces all modules, leaving out those that cannot be made. They are made while the old ones still hold their
    /// uids, and have no voices yet. False, with nothing changed, unless the state is an array.
    bool setState(const mvnjson::value& state) override {
        if (!state.isArray())
            return false;
        List list;
        Mvn::forEachModuleState(state.asArray(), [&](const mvnjson::value& moduleState) {
            if (PluginPtr<T> created = readStateEntry(moduleState))
                list.push_back(created.release());
        });
        replaceModules(std::move(list), true);
        return true;
    }
    using Serializable::setState;

    /// The module that a state describes, not in the list. Null when its type is unknown or it refuses the state.
    PluginPtr<T> readStateEntry(const mvnjson::value& state) {
        const std::string typeId = state.getString("path");
        const std::string uid = state.getString("uid");
        if (typeId.empty() && uid.empty())
            return nullptr;
        PluginPtr<T> created = createPlugin(typeId, uid);
        return created && created->setState(state) ? std::move(created) : nullptr;
    }

    template <typename Visit>
    void forEach(Visit visit) const {
        for (T* each : read())
            visit(*each);
    }

    void startAll() {
        forEach([](T& each) { each.start(); });
    }
    void stopAll() {
        forEach([](T& each) { each.stop(); });
    }
    void allNotesOff() {
        forEach([](InternalPlugin& each) { each.allNotesOff(); });
    }
    void allSoundOff() {
        forEach([](T& each) { each.allSoundOff(); });
    }
    void propagateValue(unsigned value) {
        forEach([=](T& each) { each.propagateValue(value); });
    }

    /// Ticks the modules, unless `noTick` is set.
    void controlRateTick() {
        if (!noTick && !surelyEmpty())
            forEach([](T& each) { each.controlRateTick(); });
    }

    /// Set while the rack loads, or for good when its modules are ticked through other racks.
    std::atomic<bool> noTick{false};

protected:
    /// The module at `index` is about to be detached or replaced, while the others stay.
    virtual void beforeLeaving(int /*index*/) {}

    Mvn::InstrumentBase& instrument;

private:
    inline static const List kNoModules{};

    PublishedPointer<const List> modules{std::make_unique<List>()};
    /// Turns false before a list with modules is published, and true only once an empty one is: while it holds, the
    /// published list is empty.
    std::atomic<bool> holdsNone{true};
};

} // namespace Fendrel
