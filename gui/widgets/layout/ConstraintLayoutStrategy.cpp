/*
 * Each constraint is solved into new bounds for its target from the present bounds of its
 * reference. The layout then goes on to the targets that changed, so one change spreads along the
 * ties. Adding a constraint or a view starts such a pass too, and an added view is first tied into
 * the chain while chaining is on. A detached view keeps its constraints until it is added again or
 * removed for good.
 */
#include "gui/widgets/layout/ConstraintLayoutStrategy.h"

#include <utility>

namespace Fendrel {

void ConstraintLayoutStrategy::addConstraint(Kind kind, Kit::View& target, Kit::View& reference, double offset) {
    constraints.push_back({kind, &target, &reference, offset});
    layout(reference);
}

void ConstraintLayoutStrategy::setChaining(bool on, Kind kind, double offset) {
    // The links to earlier views stay, so a chain can go on with another kind or offset.
    chain.on = on;
    chain.kind = kind;
    chain.offset = offset;
}

Kit::Rect ConstraintLayoutStrategy::solve(const Constraint& constraint) const {
    const Kit::Rect own = constraint.target->getBounds();
    // Targets are placed in the container's own coordinates, so the container is measured by its
    // local bounds and not by its place in its parent.
    Kit::Rect other =
        constraint.reference == &container ? container.getLocalBounds() : constraint.reference->getBounds();
    if (std::find(detached.begin(), detached.end(), constraint.reference) != detached.end())
        other = other.withSize({});

    const double offset = constraint.offset;
    const auto leftAt = [&](double x) { return own.movedTo({x, own.top}); };
    const auto topAt = [&](double y) { return own.movedTo({own.left, y}); };
    const auto withEdge = [&](double Kit::Rect::*edge, double position) {
        Kit::Rect rect = own;
        rect.*edge = position;
        return rect;
    };

    // clang-format off
    switch (constraint.kind) {
    case Kind::RightOf:      return leftAt(other.right + spacing.x + offset);
    case Kind::Below:        return topAt(other.bottom + spacing.y + offset);
    // A positive offset still moves the target to the right: a reference at left 100, a gap of 5,
    // an offset of 2 and a width of 30 give a left edge of 67.
    case Kind::LeftOf:       return leftAt(other.left - spacing.x + offset - own.width());
    case Kind::Above:        return topAt(other.top - spacing.y + offset - own.height());
    case Kind::AlignLeft:    return leftAt(other.left + offset);
    case Kind::AlignRight:   return leftAt(other.right - offset - own.width());
    case Kind::AlignTop:     return topAt(other.top + offset);
    case Kind::AlignBottom:  return topAt(other.bottom - offset - own.height());
    case Kind::Centre:       return own.centredIn(other).rounded();
    case Kind::RightToLeft:  return withEdge(&Kit::Rect::right, other.left + offset);
    case Kind::LeftToRight:  return withEdge(&Kit::Rect::left, other.right + offset);
    case Kind::BottomToTop:  return withEdge(&Kit::Rect::bottom, other.top - offset);
    case Kind::TopToBottom:  return withEdge(&Kit::Rect::top, other.bottom + offset);
    // Before the offset is added, the edge can't pass the opposite one: with the target's left at
    // 50 and the reference's right at 30, the right edge stops at 50.
    case Kind::ExtendRight:  return withEdge(&Kit::Rect::right, std::max(other.right, own.left) + offset);
    case Kind::ExtendBottom: return withEdge(&Kit::Rect::bottom, std::max(other.bottom, own.top) + offset);
    case Kind::ExtendLeft:   return withEdge(&Kit::Rect::left, std::min(other.left, own.right) + offset);
    case Kind::ExtendTop:    return withEdge(&Kit::Rect::top, std::min(other.top, own.bottom) + offset);
    }
    // clang-format on
    return own;
}

void ConstraintLayoutStrategy::layout(Kit::View& view) {
    if (!isEnabled())
        return;
    std::vector<Constraint*> applied;
    // The constraints are switched off before any is applied. If A and B are tied to each other, a
    // change of A moves B, B moves A, and the second pass over A finds nothing active and ends.
    for (Constraint& constraint : constraints)
        if (constraint.reference == &view && std::exchange(constraint.active, false))
            applied.push_back(&constraint);

    std::vector<Kit::View*> changed;
    // Each solution starts from the bounds the previous one left, so a target can be aligned on
    // both axes. All of them are applied before the targets' own dependants follow.
    for (const Constraint* constraint : applied)
        if (applyRect(*constraint->target, solve(*constraint)))
            changed.push_back(constraint->target);
    for (Kit::View* target : changed)
        layout(*target);

    for (Constraint* constraint : applied)
        constraint->active = true;
    container.invalidate();
}

void ConstraintLayoutStrategy::viewAdded(Kit::View& view) {
    if (!isEnabled())
        return;
    // This comes first, so that the passes below measure a returning view by its real size again.
    std::erase(detached, &view);
    if (chain.on)
        extendChain(view);
    layout(view);
    layout(container);
}

void ConstraintLayoutStrategy::extendChain(Kit::View& view) {
    const bool newRow = std::exchange(chain.newRowPending, false) && chain.firstOfRow;
    // The reference is picked before the links move on to the new view, which would otherwise be
    // tied to itself. If A opened a row with B and C to its right, a view tied below goes under A
    // after a call for a new row, and under C without one.
    Kit::View* const reference = newRow ? chain.firstOfRow : chain.last;
    chain.last = &view;
    if (chain.kind == Kind::Below)
        chain.firstOfRow = &view;
    if (reference)
        addConstraint(chain.kind, view, *reference, chain.offset);
}

void ConstraintLayoutStrategy::viewDetached(Kit::View& view) {
    if (std::ranges::none_of(constraints, [&](const Constraint& constraint) { return constraint.names(view); })) {
        viewRemoved(view);
        return;
    }
    // The reference held here keeps the view alive for the constraints that still point to it. The
    // pass that follows lets its dependants close up.
    detached.emplace_back(&view);
    layout(view);
}

void ConstraintLayoutStrategy::viewRemoved(Kit::View& view) {
    constraints.remove_if([&](const Constraint& constraint) { return constraint.names(view); });
    for (Kit::View** link : {&chain.last, &chain.firstOfRow})
        if (*link == &view)
            *link = nullptr;
    std::erase(detached, &view);
}

void ConstraintLayoutStrategy::allRemoved() {
    constraints.clear();
    detached.clear();
    // The settings stay, while the links and a pending new row fall back to their defaults.
    chain = {.on = chain.on, .kind = chain.kind, .offset = chain.offset};
}

} // namespace Fendrel
