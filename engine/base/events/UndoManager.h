// A history of reversible steps. GUI thread.
#pragma once

#include "engine/base/events/Event.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Fendrel {

class UndoManager {
public:
    struct Step {
        std::function<void()> redoAction{};
        std::function<void()> undoAction{};
        /// Runs after either action. May be empty.
        std::function<void()> afterAction{};
    };

    /// Records a step that has been done, and forgets those that were undone.
    void addStep(Step step);
    void undo();
    void redo();
    void clear();

    /// The steps added until the matching `closeGroup` become one step. Groups may nest.
    void openGroup();
    void closeGroup();

    mvnevents::Event<> changed;

private:
    using Group = std::vector<Step>;

    void record(Group group);

    /// Shared, so that a step survives an action of its own that changes the history.
    std::vector<std::shared_ptr<const Group>> history;
    /// The first step that `redo` would apply.
    std::size_t position = 0;
    Group collected;
    int openGroups = 0;
};

} // namespace Fendrel
