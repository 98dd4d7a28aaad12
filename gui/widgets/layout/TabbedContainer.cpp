/*
 * Splits choosing a page from showing it: setActiveTab records an index, and showActiveTab makes
 * the child match it, at once when attached or else from attached(). The list owns the pages,
 * while shownPage is a plain pointer to the one that was added as a child. Removal keeps the list,
 * the index and that pointer in step before any hook runs.
 */
#include "gui/widgets/layout/TabbedContainer.h"

#include "engine/base/process/ScopeExit.h"

// Showing, hiding or releasing a page may run a script that chooses or removes pages, so the list is always in order
// before one of those happens.

namespace Fendrel {

TabbedContainer::~TabbedContainer() {
    // The base version is called because the override would also take the page out of the list.
    if (shownPage != nullptr)
        Container::removeView(*std::exchange(shownPage, nullptr));
    // The list is already empty when the pages are released at the end of the scope.
    const auto released = std::exchange(pages, {});
}

Kit::View* TabbedContainer::getTab(int index) const {
    return index >= 0 && index < getNumTabs() ? pages[index].get() : nullptr;
}

void TabbedContainer::setActiveTab(int index) {
    if (getTab(index) == nullptr)
        return;
    activeTab = index;
    showActiveTab();
}

void TabbedContainer::showActiveTab() {
    // While a page is being hidden, a nested choice just stores its index. The outer call reads
    // activeTab afterwards, so the latest choice is the one shown.
    if (!isAttached() || isHidingPage || shownPage == getTab(activeTab))
        return;
    // Keeps the container alive if a script drops the last other reference to it.
    const Kit::Ref<Kit::View> self(this);
    if (shownPage != nullptr) {
        const auto restore = setForScope(isHidingPage, true);
        Container::removeView(*std::exchange(shownPage, nullptr));
    }

    shownPage = getTab(activeTab);
    if (shownPage == nullptr)
        return;
    Container::addView(shownPage);
    if (sizing == Sizing::ContainerFitsPage)
        sizeToFit();
    fillWithPage();
}

void TabbedContainer::fillWithPage() {
    if (sizing == Sizing::PageFillsContainer && shownPage != nullptr)
        shownPage->setBounds(getLocalBounds());
}

bool TabbedContainer::removeView(Kit::View& view) {
    const auto found = std::find(pages.begin(), pages.end(), &view);
    if (found == pages.end())
        return Container::removeView(view);

    // Keeps the page alive after the erase, for the hook and for its parent.
    const Kit::Ref<Kit::View> page = *found;
    // The same page stays active: with 2 active, removing page 0 makes it 1.
    if (const auto index = found - pages.begin(); index == activeTab)
        activeTab = kNoTab;
    else if (index < activeTab)
        --activeTab;
    pages.erase(found);
    if (shownPage == &view)
        shownPage = nullptr;

    tabRemoved(view);
    // A page that was made modal has another parent.
    if (Kit::Container* const holder = view.getParent())
        holder->removeView(view);
    return true;
}

void TabbedContainer::removeAll() {
    const Kit::Ref<Kit::View> self(this);
    // Loops over a copy, since removeView erases from the list.
    for (const Kit::Ref<Kit::View>& page : std::vector(pages))
        removeView(*page);
    for (const Kit::Ref<Kit::View>& child : std::vector(getChildren()))
        removeView(*child);
}

void TabbedContainer::setBounds(const Kit::Rect& newBounds) {
    Container::setBounds(newBounds);
    fillWithPage();
}

void TabbedContainer::attached() {
    Container::attached();
    showActiveTab();
}

} // namespace Fendrel
