// Keeps views in place relative to others, and passes a change of bounds on along those ties.
#pragma once

#include "gui/widgets/layout/ILayoutStrategy.h"

#include <list>

namespace Fendrel {

class ConstraintLayoutStrategy final : public ILayoutStrategy {
public:
    enum class Kind {
        // The target moves, beside the reference or into line with one of its edges.
        RightOf,
        Below,
        LeftOf,
        Above,
        AlignLeft,
        AlignRight,
        AlignTop,
        AlignBottom,
        Centre,
        // One edge of the target meets the facing edge of the reference.
        RightToLeft,
        LeftToRight,
        BottomToTop,
        TopToBottom,
        // One edge of the target follows the same edge of the reference.
        ExtendRight,
        ExtendBottom,
        ExtendLeft,
        ExtendTop,
    };

    using ILayoutStrategy::ILayoutStrategy;

    /// Both views are children of the container; the reference may also be the container itself.
    void addConstraint(Kind kind, Kit::View& target, Kit::View& reference, double offset = 0);
    /// The gaps of the first four kinds.
    void setSpacing(Kit::Point gaps) { spacing = gaps; }

    /// While on, each added view is tied to the one before it.
    void setChaining(bool on, Kind kind = Kind::RightOf, double offset = 0);
    /// Ties the next view to the first of the current row instead. A view tied `Below` is the first of a row.
    void startNewRow() { chain.newRowPending = true; }

    void layout(Kit::View& view) override;
    void viewAdded(Kit::View& view) override;
    /// Until it is added again, the view counts as a point at its top left corner.
    void viewDetached(Kit::View& view) override;
    void viewRemoved(Kit::View& view) override;
    void allRemoved() override;

private:
    struct Constraint {
        Kind kind = Kind::RightOf;
        Kit::View* target = nullptr;
        Kit::View* reference = nullptr;
        double offset = 0;
        /// False while its effects are being passed on, which ends cycles.
        bool active = true;

        bool names(const Kit::View& view) const { return target == &view || reference == &view; }
    };

    struct Chain {
        bool on = false;
        Kind kind = Kind::RightOf;
        double offset = 0;
        Kit::View* last = nullptr;
        Kit::View* firstOfRow = nullptr;
        bool newRowPending = false;
    };

    Kit::Rect solve(const Constraint& constraint) const;
    void extendChain(Kit::View& view);

    std::list<Constraint> constraints;
    /// Held, so that no constraint outlives its views.
    std::vector<Kit::Ref<Kit::View>> detached;
    Chain chain;
    Kit::Point spacing;
};

} // namespace Fendrel
