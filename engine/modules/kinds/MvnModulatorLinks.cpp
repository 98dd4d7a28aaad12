// A modulator's list of links, and how it follows the modules that the links lead to.

#include "engine/modules/kinds/MvnModulator.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/LayerBase.h"

namespace Mvn {
namespace {

using Fendrel::LinkPolarity;
using Fendrel::ModulationLinkModel;

/// Everything that says how a link acts, and nothing that says what it joins.
void copyAttributes(const ModulationLinkModel& from, ModulationLinkModel& to) {
    to.enabled = from.enabled;
    to.removable = from.removable;
    to.oneShot = from.oneShot;
    to.amount = from.amount;
    to.min = from.min;
    to.max = from.max;
    to.polarity = from.polarity;
    to.shaper = from.shaper;
    to.shaperAmount = from.shaperAmount;
}

} // namespace

// Polarity follows the target's parameter, Bipolar for a bipolar one and Scaled otherwise; the
// other attributes keep the defaults of `Link`. A null target adds nothing.
void MvnModulator::addModulationLink(MvnPlugin* target, int parameter, int output) {
    if (!target)
        return;
    Link entry;
    entry.parameter = parameter;
    entry.output = output;
    entry.polarity = target->isParameterBipolar(parameter) ? LinkPolarity::Bipolar : LinkPolarity::Scaled;
    addLink(*target, entry);
}

// The target is looked up by its uid in the owner instrument. A null entry, or one whose module is
// not found there, adds nothing.
void MvnModulator::addModulationLinkFromModel(const Link* entry) {
    if (MvnPlugin* target = entry ? getOwnerInstrument().findModule(entry->target) : nullptr)
        addLink(*target, *entry);
}

// The entry is filled in before `connectFirstVoice` uses it, and published last, when it is
// complete. Its target comes from `target` alone; `attributes.target` is not read.
void MvnModulator::addLink(MvnPlugin& target, const Link& attributes) {
    const auto edit = lockForEdit();
    const int index = links.addLink();
    Link& link = *links.getLink(index);
    link.target = target.getUid();
    link.userData = target.getInstanceNumber();
    link.parameter = attributes.parameter;
    link.output = attributes.output;
    copyAttributes(attributes, link);

    connectFirstVoice(index, target);
    linksChanged();
}

// Gives a new entry its running link at once, if this modulator has a first voice. Without a voice
// manager or a first voice, nothing is connected here.
void MvnModulator::connectFirstVoice(int index, MvnPlugin& target) {
    const auto voices = readVoiceManager();
    ModulatorVoice* source = voices ? firstVoice.load() : nullptr;
    if (!source)
        return;
    // A target with many voices gets its links as each note starts.
    const auto targetVoices = target.readVoiceManager();
    // Only a pool of exactly one voice names the voice to connect to. With a pool of eight, say,
    // `connect` gets a null target voice.
    const bool hasOneVoice = targetVoices && targetVoices->getPoolSize() == 1;
    source->connect(index, target, hasOneVoice ? dynamic_cast<MvnVoice*>(targetVoices->getPoolVoice(0)) : nullptr);
}

// An entry can have several running links in one voice, so each voice is searched by id until
// nothing is found. The loop ends only because `unlink` takes the link out of reach of that
// search.
void MvnModulator::disconnect(const Link& link) {
    forEachVoice<ModulatorVoice>([&](const ModulatorVoice& voice) {
        while (Fendrel::ModulationLink* running = voice.findLinkById(link.id))
            running->unlink();
    });
}

void MvnModulator::removeLinkAt(std::size_t index) {
    if (index >= links.getLinks().size())
        return;
    const auto edit = lockForEdit();
    // The order matters: `disconnect` needs the entry's id, and listeners of `linkRemoved` get an
    // index that must still lead to this entry. Once the entry is gone, the index would mean the
    // next one, or none.
    disconnect(*links.getLinks()[index]);
    getPluginEvents().linkRemoved.fire(this, index);
    links.removeLinkAt(static_cast<int>(index));
    linksChanged();
}

void MvnModulator::removeLinksTo(const std::string& uid) {
    if (!links.hasLinkTo(uid))
        return;
    const auto edit = lockForEdit();
    // All running links are cut while the entries still exist, since their ids are the only way to
    // find them.
    for (const auto& link : links.getLinks()) {
        if (link->target == uid)
            disconnect(*link);
    }
    links.removeLinksTo(uid);
    linksChanged();
}

// Without a shell nothing is published; the list itself has already changed by then.
void MvnModulator::linksChanged() {
    if (getShell())
        links.publish(getPluginEvents().getGlobalEventsQueue());
}

// Works from the last entry to the first, so the indices of those still waiting stay valid.
// `removeLinkAt` takes the edit lock again inside this one, so the lock has to allow nesting.
void MvnModulator::clearLinks() {
    const auto edit = lockForEdit();
    while (const std::size_t count = links.getLinks().size()) {
        // The removal is offered to a listener first. With three links the request is for index 2;
        // if there are still three afterwards, the entry is removed directly.
        getPluginEvents().removeLinkRequest.fire(this, count - 1);
        if (links.getLinks().size() == count) // Nobody serves the request.
            removeLinkAt(count - 1);
    }
}

// Replaces the whole list. Entries whose target is not found in the instrument are dropped. New
// links are asked for by event, so an entry is also lost if no listener creates its link.
void MvnModulator::recreateLinks(const Fendrel::ModulationLinksModel& wanted) {
    const auto edit = lockForEdit();
    // A copy, since `wanted` may be the list that is cleared now.
    const auto entries = wanted.getLinks(); // NOLINT(performance-unnecessary-copy-initialization)
    clearLinks();
    for (const auto& entry : entries) {
        MvnPlugin* target = getOwnerInstrument().findModule(entry->target);
        if (!target)
            continue;
        // The request returns nothing, so a grown count is the only sign that a link was made.
        // Without this check, the attributes would overwrite the previous entry, or `back()` would
        // be called on an empty list.
        const int countBefore = getNumLinks();
        getPluginEvents().createLinkRequest.fire(this, target, entry->parameter, entry->output);
        if (getNumLinks() > countBefore)
            copyAttributes(*entry, *links.getLinks().back());
    }
    linksChanged(); // Once more, now that the last link has its attributes too.
}

// Tells whether a link can run separately in each voice. The target must be per voice, must not be
// this modulator's own layer or sit in another one, and the parameter must not be bypass. A target
// that is not found counts as suitable.
bool MvnModulator::suitsPerVoiceSource(const Link& link) const {
    const MvnPlugin* target = getOwnerInstrument().findModule(link.target);
    if (!target)
        return true;
    const LayerBase* layer = getOwnerLayer();
    // Only two known, different layers count as different; a target or a modulator without a layer
    // passes this test.
    const bool inOtherLayer = layer && target->getOwnerLayer() && target->getOwnerLayer() != layer;
    return target != layer && !inOtherLayer && link.parameter != kBypass && target->isPerVoice();
}

void MvnModulator::updateLinks(MvnPlugin& rebuilt) {
    if (!links.hasLinkTo(rebuilt.getUid()))
        return;
    // A per-voice modulator gives up its links to a target that no longer runs per voice. In all
    // other cases the whole list is rebuilt, including links to other modules.
    if (isPerVoice() && !rebuilt.isPerVoice())
        removeLinksTo(rebuilt.getUid());
    else
        recreateLinks(links);
}

// Changes only the uid in the entries. Running links stay as they are, and nothing is published.
void MvnModulator::renameLinkTarget(const std::string& oldUid, const std::string& newUid) {
    for (const auto& link : links.getLinks()) {
        if (link->target == oldUid)
            link->target = newUid;
    }
}

void MvnModulator::answerLinkQuery(const std::string& targetUid, int parameter, std::vector<Link>& answer) const {
    constexpr int kAnyParameter = -1;
    for (const auto& link : links.getLinks()) {
        // A `parameter` of -1 matches every link to the target; 3 matches only links to parameter
        // 3. Matches are appended, so earlier content of `answer` stays.
        if (link->target != targetUid || (parameter != kAnyParameter && link->parameter != parameter))
            continue;
        Link& record = answer.emplace_back();
        // In an answer, the label carries the uid of the modulator, so the asker can tell where
        // the link comes from.
        record.label = getUid();
        record.target = targetUid;
        record.parameter = link->parameter;
        record.output = link->output;
        record.enabled = link->enabled;
        record.oneShot = link->oneShot;
        record.amount = link->amount;
        record.min = link->min;
        record.max = link->max;
        record.polarity = link->polarity;
    }
}

std::string MvnModulator::getLinkedTargetValue(int output, float value) const {
    // The voice and its run-time links are the audio thread's, so this goes by the entries and the module's values.
    for (const auto& link : links.getLinks()) {
        // The first enabled entry of this output with a running link and a target that is found
        // decides the text. If there is none, the result is empty.
        if (link->output != output || !link->enabled || link->numRunningLinks == 0)
            continue;
        const MvnPlugin* target = getOwnerInstrument().findModule(link->target);
        if (!target)
            continue;
        const float depth = depthAt(Fendrel::Dsp::clampUnit(getModulatedParameter(kModAmount)));
        // The transform holds this one link only, so the text leaves out what other links add to
        // the same parameter.
        Fendrel::ModulationTransform transform;
        transform.accumulate(*link, value, depth, polarity);
        return target->getParameterDisplay(link->parameter, transform.apply(target->getParameter(link->parameter)));
    }
    return {};
}

void MvnModulator::setLinkEnabled(int index, bool enabled) {
    links.enableLink(index, enabled);
}

void MvnModulator::setLinkAmount(int index, float amount) {
    links.setLinkAmount(index, amount);
}

void MvnModulator::setLinkMin(int index, float min) {
    links.setLinkMin(index, min);
}

void MvnModulator::setLinkMax(int index, float max) {
    links.setLinkMax(index, max);
}

// `shaper` must be the number of a `LinkShaper` value, as the cast checks nothing. The same goes
// for `mode` and `LinkPolarity` in `setLinkMode`.
void MvnModulator::setLinkShaper(int index, int shaper) {
    links.setLinkShaper(index, static_cast<Fendrel::LinkShaper>(shaper));
}

void MvnModulator::setLinkShaperAmount(int index, float shaperAmount) {
    links.setLinkShaperAmount(index, shaperAmount);
}

void MvnModulator::setLinkMode(int index, int mode) {
    links.setLinkPolarity(index, static_cast<LinkPolarity>(mode));
}

} // namespace Mvn
