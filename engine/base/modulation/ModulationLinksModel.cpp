/*
 * Keeps the links in order and addresses them by index, so a removal moves the later ones down.
 * Run-time links share the entries, so one that leaves the list lives on until the last of them
 * lets go.
 */
#include "engine/base/modulation/ModulationLinksModel.h"

#include <algorithm>

namespace Fendrel {

int ModulationLinksModel::addLink() {
    links.push_back(std::make_shared<Link>());
    return getNumLinks() - 1;
}

void ModulationLinksModel::removeLinkAt(int index) {
    if (getLink(index))
        links.erase(links.begin() + index);
}

// By value, because the text may be that of a link which is about to go.
int ModulationLinksModel::removeLinksTo(std::string target) {
    return static_cast<int>(std::erase_if(links, [&](const auto& link) { return link->target == target; }));
}

bool ModulationLinksModel::hasLinkTo(const std::string& target) const {
    return std::ranges::any_of(links, [&](const auto& link) { return link->target == target; });
}

ModulationLinkModel* ModulationLinksModel::getLink(int index) const {
    return index >= 0 && index < getNumLinks() ? links[index].get() : nullptr;
}

void ModulationLinksModel::getState(mvnjson::value& out) {
    mvnjson::array states;
    for (const auto& link : links)
        link->getState(states.emplace_back());
    out = std::move(states);
}

bool ModulationLinksModel::setState(const mvnjson::value& state) {
    if (!state.isArray())
        return false;
    links.clear();
    // An element that is no object still makes a link, with the defaults, so indexes match the
    // positions in the array.
    for (const mvnjson::value& linkState : state.asArray())
        getLink(addLink())->setState(linkState);
    return true;
}

} // namespace Fendrel
