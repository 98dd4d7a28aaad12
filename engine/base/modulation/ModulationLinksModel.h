// The ordered list of a modulator's links. The audio thread walks it when a note starts, so the GUI thread adds and
// removes entries only while it keeps that thread out.
#pragma once

#include "engine/base/events/DataSource.h"
#include "engine/base/json/Serializable.h"
#include "engine/base/modulation/ModulationLinkModel.h"

#include <memory>
#include <string>
#include <vector>

namespace Fendrel {

/// A copy shares its entries with the original. An index outside the list reads as zero and writes nothing.
class ModulationLinksModel : public IAbstractDataSource, public Serializable {
public:
    using Link = ModulationLinkModel;

    /// Appends a link with the defaults and gives its index.
    int addLink();
    void removeLinkAt(int index);
    /// Gives the number of links removed.
    int removeLinksTo(std::string target);
    bool hasLinkTo(const std::string& target) const;

    int getNumLinks() const { return static_cast<int>(links.size()); }
    int getNumItems() override { return getNumLinks(); }
    const std::vector<std::shared_ptr<Link>>& getLinks() const { return links; }
    /// Null for an index outside the list.
    Link* getLink(int index) const;

    bool isLinkEnabled(int index) const { return read(index, &Link::enabled); }
    void enableLink(int index, bool enabled) { write(index, &Link::enabled, enabled); }
    bool isLinkRemovable(int index) const { return read(index, &Link::removable); }
    void setLinkRemovable(int index, bool removable) { write(index, &Link::removable, removable); }
    float getLinkAmount(int index) const { return read(index, &Link::amount); }
    void setLinkAmount(int index, float amount) { write(index, &Link::amount, amount); }
    float getLinkMin(int index) const { return read(index, &Link::min); }
    void setLinkMin(int index, float min) { write(index, &Link::min, min); }
    float getLinkMax(int index) const { return read(index, &Link::max); }
    void setLinkMax(int index, float max) { write(index, &Link::max, max); }
    LinkPolarity getLinkPolarity(int index) const { return read(index, &Link::polarity); }
    void setLinkPolarity(int index, LinkPolarity polarity) { write(index, &Link::polarity, polarity); }
    LinkShaper getLinkShaper(int index) const { return read(index, &Link::shaper); }
    void setLinkShaper(int index, LinkShaper shaper) { write(index, &Link::shaper, shaper); }
    float getLinkShaperAmount(int index) const { return read(index, &Link::shaperAmount); }
    void setLinkShaperAmount(int index, float shaperAmount) { write(index, &Link::shaperAmount, shaperAmount); }
    std::string getLinkTarget(int index) const { return read(index, &Link::target); }
    void setLinkTarget(int index, const std::string& target) { write(index, &Link::target, target); }
    int getLinkTargetParameter(int index) const { return read(index, &Link::parameter); }
    void setLinkTargetParameter(int index, int parameter) { write(index, &Link::parameter, parameter); }
    int getLinkSource(int index) const { return read(index, &Link::output); }
    void setLinkSource(int index, int output) { write(index, &Link::output, output); }
    std::uint64_t getLinkUserData(int index) const { return read(index, &Link::userData); }
    void setLinkUserData(int index, std::uint64_t userData) { write(index, &Link::userData, userData); }
    /// The one-shot flag, as an integer.
    int getLinkMode(int index) const { return read(index, &Link::oneShot) ? 1 : 0; }
    void setLinkMode(int index, int mode) { write(index, &Link::oneShot, mode != 0); }
    std::uint64_t getLinkId(int index) const { return read(index, &Link::id); }

    /// The state is an array with one object per link.
    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using Serializable::setState;

private:
    template <typename Field>
    Field read(int index, Field Link::*field) const {
        const Link* link = getLink(index);
        return link ? link->*field : Field{};
    }

    template <typename Field, typename Value>
    void write(int index, Field Link::*field, const Value& value) {
        if (Link* link = getLink(index))
            link->*field = value;
    }

    std::vector<std::shared_ptr<Link>> links;
};

} // namespace Fendrel
