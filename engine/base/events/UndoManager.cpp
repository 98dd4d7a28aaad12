/*
 * Keeps groups of steps in a list with a position in it: undo runs the group before the position
 * backwards, redo runs the one at it forwards, and added steps gather in `collected` until the
 * outermost group closes.
 */
#include "engine/base/events/UndoManager.h"

namespace Fendrel {
namespace {

void perform(const std::function<void()>& action, const UndoManager::Step& step) {
    action();
    if (step.afterAction)
        step.afterAction();
}

} // namespace

void UndoManager::addStep(Step step) {
    openGroup();
    collected.push_back(std::move(step));
    closeGroup();
}

void UndoManager::undo() {
    if (position == 0)
        return;
    const auto group = history[--position];
    for (auto step = group->rbegin(); step != group->rend(); ++step)
        perform(step->undoAction, *step);
    changed.fire();
}

void UndoManager::redo() {
    if (position == history.size())
        return;
    const auto group = history[position++];
    for (const Step& step : *group)
        perform(step.redoAction, step);
    changed.fire();
}

void UndoManager::clear() {
    history.clear();
    collected.clear();
    position = 0;
    changed.fire();
}

void UndoManager::openGroup() {
    ++openGroups;
}

void UndoManager::closeGroup() {
    // A close without an open is ignored, and a group without steps leaves no entry.
    if (openGroups > 0 && --openGroups == 0 && !collected.empty())
        record(std::exchange(collected, {}));
}

void UndoManager::record(Group group) {
    // Drops the undone groups: with three recorded and one undone, position is 2 and the new group
    // becomes the third.
    history.resize(position);
    history.push_back(std::make_shared<const Group>(std::move(group)));
    position = history.size();
    changed.fire();
}

} // namespace Fendrel
