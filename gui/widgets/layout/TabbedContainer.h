// A container that keeps a list of pages and has one of them as a child. GUI thread only.
#pragma once

#include "platform/kit/views/Container.h"

namespace Fendrel {

/// It may have ordinary children beside the page.
class TabbedContainer : public Kit::Container {
public:
    static constexpr int kNoTab = -1;

    enum class Sizing { None, ContainerFitsPage, PageFillsContainer };

    using Container::Container;
    ~TabbedContainer() override;

    /// The page has no parent. It does not show until it is made active.
    void addTab(Kit::Ref<Kit::View> page) { pages.push_back(std::move(page)); }
    int getNumTabs() const { return static_cast<int>(pages.size()); }
    /// Null outside the list.
    Kit::View* getTab(int index) const;

    int getActiveTab() const { return activeTab; }
    /// Passes over an index outside the list. A container that is not attached shows the page once it is.
    void setActiveTab(int index);
    void setSizing(Sizing newSizing) { sizing = newSizing; }

    /// A page leaves the list, whether it shows or not. When it was the active one, none is active.
    bool removeView(Kit::View& view) override;
    /// Children and pages.
    void removeAll() override;
    void setBounds(const Kit::Rect& newBounds) override;
    void attached() override;

protected:
    /// The page has left the list, and is about to be released.
    virtual void tabRemoved(Kit::View& /*page*/) {}

private:
    void showActiveTab();
    void fillWithPage();

    std::vector<Kit::Ref<Kit::View>> pages;
    Kit::View* shownPage = nullptr;
    int activeTab = kNoTab;
    Sizing sizing = Sizing::None;
    bool isHidingPage = false;
};

} // namespace Fendrel
