/*
 * Turns the slot's parameters into one link in the list of its source module. A change of "Source"
 * or "Target" goes to the GUI thread, where `rebuildLink` drops the held link, remembers the new
 * route and requests another; a change of a later parameter is written straight into the held
 * link. When the source's list changes or a state is restored, `locateLink` searches for the link
 * by route and position and never makes one. The held pointer is replaced only under the edit
 * lock, since voices write through it.
 */
#include "engine/modulators/utilities/MvnModulationMatrixSlot.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {
namespace {

using Fendrel::ModulationLinkModel;
using Fendrel::Dsp::choiceIndex;
using Slot = MvnModulationMatrixSlot;

int modeOf(float value) {
    return choiceIndex(value, ModulationLinkModel::kNumPolarities);
}

int shaperOf(float value) {
    return choiceIndex(value, ModulationLinkModel::kNumShapers);
}

std::string modeText(float value) {
    return std::string(ModulationLinkModel::getPolarityName(modeOf(value)));
}

std::string shaperText(float value) {
    return std::string(ModulationLinkModel::getShaperName(shaperOf(value)));
}

// Serves both the held link, one number at a time, and a whole set from `writeParametersTo`.
// "Source" and "Target" fall to the default case: they decide which link is held, not what it
// contains.
void writeToLink(ModulationLinkModel& link, int parameter, float value) {
    switch (parameter) {
    case Slot::kMode:
        link.polarity = static_cast<Fendrel::LinkPolarity>(modeOf(value));
        break;
    case Slot::kMin:
        link.min = value;
        break;
    case Slot::kMax:
        link.max = value;
        break;
    case Slot::kAmount:
        link.amount = value;
        break;
    case Slot::kEnabled:
        link.enabled = isOn(value);
        break;
    case Slot::kShaper:
        link.shaper = static_cast<Fendrel::LinkShaper>(shaperOf(value));
        break;
    case Slot::kShaperAmount:
        link.shaperAmount = value;
        break;
    default:
        break;
    }
}

} // namespace

class MvnModulationMatrixSlot::Voice final : public VoiceOf<MvnModulationMatrixSlot, UtilityVoice> {
public:
    using VoiceOf::VoiceOf;

    void handleParameterChange(int index, float value) override { getModule().handleParameterChange(index, value); }
};

MvnModulationMatrixSlot::MvnModulationMatrixSlot(const ModuleContext& context)
    : MvnUtility(context), choices(context.instrument) {
    // The entries are matched to the enum by place alone, so both must keep the same order: the
    // fourth entry, "Min", is `kMin`.
    addParameters<kFirstUtilityParameter, kParameterCount>({
        {.name = "Source", .text = [this](float value) { return choices.sourceText(value); }},
        {.name = "Target", .text = [this](float value) { return choices.targetText(value); }},
        {.name = "Mode", .text = modeText},
        {.name = "Min"},
        {.name = "Max", .defaultValue = 1.0f},
        {.name = "Amount", .defaultValue = 1.0f},
        {.name = "Enabled", .defaultValue = 1.0f, .text = onOffText},
        {.name = "Shaper", .text = shaperText},
        {.name = "Shaper Amount", .defaultValue = 1.0f},
    });
}

// The subscription captures `this` and goes first, so no list change can start a search while the
// base stops.
void MvnModulationMatrixSlot::stop() {
    sourceLinksChanged.unsubscribe();
    MvnUtility::stop();
}

void MvnModulationMatrixSlot::getState(mvnjson::value& out) {
    MvnUtility::getState(out);
    // `position` outlasts a lost link, so it is written only while a link is held and its source
    // exists; otherwise -1 is.
    out["linkNumber"] = link && source.get() ? position : kUnlinked;
}

bool MvnModulationMatrixSlot::setState(const mvnjson::value& state) {
    const RestoreScope restoring(*this);
    if (!MvnUtility::setState(state))
        return false;
    // Lets go without a remove request: the link stays in its source's list. The search below
    // still uses the route remembered earlier; `afterStateRestored` repeats it with the restored
    // choices.
    hold(nullptr);
    // Anything below -1 becomes -1, so `locateLink` never indexes with another negative number.
    position = std::max(state.getInt64("linkNumber", kUnlinked), kUnlinked);
    locateLink();
    return true;
}

void MvnModulationMatrixSlot::afterStateRestored(int pass) {
    const RestoreScope restoring(*this);
    MvnUtility::afterStateRestored(pass);
    // Must come before the search, because `couldOwn` compares links with the route that is set
    // here.
    remember(choices.sourceAt(getParameter(kSource)), choices.targetAt(getParameter(kTarget)));
    locateLink();
}

std::unique_ptr<Fendrel::IVoiceManager> MvnModulationMatrixSlot::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// During a restore nothing is steered or rebuilt; `locateLink` writes the parameters into a link
// that it takes up anew.
void MvnModulationMatrixSlot::handleParameterChange(int index, float value) {
    if (isRestoringState())
        return;
    if (index == kSource || index == kTarget)
        getPluginEvents().runOnUiThread<&Slot::rebuildLink>(*this, getLifetime());
    else if (link)
        writeToLink(*link, index, value);
}

Slot::Route MvnModulationMatrixSlot::routeOf(const MatrixChoices::Source& from, const MatrixChoices::Target& to) {
    return {.source = from.modulator ? from.modulator->getInstanceNumber() : 0,
            .output = from.output,
            .target = to.module ? to.module->getInstanceNumber() : 0,
            .parameter = to.parameter};
}

// Reads the parameters as they are now, not the value that caused the call. If two changes are
// queued, the first call may already see both, and the second then finds its route unchanged and
// returns.
void MvnModulationMatrixSlot::rebuildLink() {
    const MatrixChoices::Source from = choices.sourceAt(getParameter(kSource));
    const MatrixChoices::Target to = choices.targetAt(getParameter(kTarget));
    // Brings `link` and `position` up to date first: the comparison needs to know whether the link
    // still exists, and `removeLink` sends its index.
    locateLink();
    if (link && routeOf(from, to) == route)
        return;

    // Has to precede `remember`, which replaces the source that the remove request names. With
    // "None" on either side the slot ends here without a link.
    removeLink();
    remember(from, to);
    if (from.modulator && to.module)
        addLink(*from.modulator, *to.module);
}

void MvnModulationMatrixSlot::addLink(MvnModulator& modulator, const MvnPlugin& target) {
    // Under the lock, so that no value reaches the voice between being read here and the slot holding the link.
    const auto edit = lockForEdit();
    Link wanted;
    wanted.label = modulator.getUid();
    wanted.output = route.output;
    wanted.target = target.getUid();
    wanted.parameter = route.parameter;
    writeParametersTo(wanted);

    // The request returns nothing, so growth of the list shows that it was granted. The old count
    // is also the new link's index: with 3 links before, the new one is at 3. A refusal leaves the
    // slot unlinked.
    const int countBefore = modulator.getNumLinks();
    getPluginEvents().addLinkRequest.fire(&wanted);
    if (modulator.getNumLinks() > countBefore) {
        position = countBefore;
        link = modulator.getLinks().getLinks().back();
        link->removable = false; // Not before, or a slot that has lost a like link would take this one.
    }
}

// Relies on the enum running without gaps from `kMode` to `kShaperAmount`.
void MvnModulationMatrixSlot::writeParametersTo(Link& steered) const {
    for (int index = kMode; index <= kShaperAmount; ++index)
        writeToLink(steered, index, Fendrel::Dsp::clampUnit(getParameter(index)));
}

void MvnModulationMatrixSlot::removeLink() {
    // Cleared before the request goes out, so that a search set off by the removal stops at once
    // and does not take up a like link.
    const std::int64_t former = std::exchange(position, kUnlinked);
    if (!link)
        return;
    // The voice must lose the link before the source is asked to drop it.
    hold(nullptr);
    getPluginEvents().removeLinkRequest.fire(source.get(), static_cast<std::size_t>(former));
}

void MvnModulationMatrixSlot::remember(const MatrixChoices::Source& from, const MatrixChoices::Target& to) {
    route = routeOf(from, to);
    source = ModulePointer<MvnModulator>(from.modulator);
    sourceLinksChanged.unsubscribe();
    if (from.modulator)
        sourceLinksChanged = from.modulator->getLinksChanged().subscribe([this](int) { locateLink(); });
}

// If nothing fits, the link is released but `position` stays, so a later change of the list can
// still restore it. Without a source or a position there is nothing to search for.
void MvnModulationMatrixSlot::locateLink() {
    const MvnModulator* modulator = source.get();
    if (!modulator || position == kUnlinked) {
        hold(nullptr);
        return;
    }

    // The link that the slot holds; else a like one at its last position; else a like one anywhere.
    const auto& links = modulator->getLinks().getLinks();
    auto found = std::ranges::find(links, link);
    if (found != links.end() && !couldOwn(**found))
        found = links.end();
    if (found == links.end()) {
        // A position of 4 in a list of 3 fails the bounds test and leads to the search from the
        // front.
        if (position < std::ssize(links) && couldOwn(*links[position]))
            found = links.begin() + position;
        else
            found = std::ranges::find_if(links, [this](const auto& each) { return couldOwn(*each); });
        // Its source may have made it anew from other numbers, or made it for another slot with the same choices.
        if (found != links.end())
            writeParametersTo(**found);
    }

    if (found != links.end())
        position = found - links.begin();
    hold(found != links.end() ? *found : nullptr);
}

// A link fits if it is marked as not removable, has the remembered output, target and parameter,
// and is held by no other slot. The source compares with itself, as candidates come from its own
// list.
bool MvnModulationMatrixSlot::couldOwn(const Link& candidate) const {
    if (candidate.removable || route != Route{route.source, candidate.output, candidate.userData, candidate.parameter})
        return false;
    // The scan below does not leave out this slot, so its own link has to be accepted before it.
    if (&candidate == link.get())
        return true;
    // Two slots may have made the same choices.
    return std::ranges::none_of(getOwnerInstrument().getPluginRegistry().getValues(), [&](const InternalPlugin* each) {
        const auto* other = dynamic_cast<const Slot*>(each);
        return other && other->link.get() == &candidate;
    });
}

// An unchanged link costs no edit, which would make the audio thread skip blocks. The former link
// is released under the lock, when no block can be writing to it.
void MvnModulationMatrixSlot::hold(std::shared_ptr<Link> found) {
    if (found == link)
        return;
    const auto edit = lockForEdit();
    link = std::move(found);
}

} // namespace Mvn
