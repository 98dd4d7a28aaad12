/*
 * Turns the links between sources and targets into parameter values. A link sits in two lists at
 * once, its source's and its target's, and must leave both before its record goes back to the
 * source's pool. A pass walks the target's list, folds the active links into one scale and offset
 * per parameter, and applies these to the owner's value, so results don't build up from pass to
 * pass. The set of parameters that the last pass touched tells which ones to give back later.
 */
#include "engine/base/modulation/Modulation.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Shapers.h"
#include "engine/base/modulation/ModulationLinksModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Fendrel {
namespace {

using Dsp::smoothStep;

float gate(bool open) {
    return open ? 1.0f : 0.0f;
}

// The Inv curves mirror the power curves: at 0.5 Square gives 0.25 and InvSquare 0.75. The
// Quantize shapers are gates, 1 inside their range and 0 outside.
float shape(LinkShaper shaper, float x) {
    const float rest = 1.0f - x;
    switch (shaper) {
    case LinkShaper::Linear:
        return x;
    case LinkShaper::Square:
        return x * x;
    case LinkShaper::Cubic:
        return x * x * x;
    case LinkShaper::InvSquare:
        return 1.0f - rest * rest;
    case LinkShaper::InvCubic:
        return 1.0f - rest * rest * rest;
    case LinkShaper::SquareRoot:
        return std::sqrt(std::max(x, 0.0f));
    case LinkShaper::CubeRoot:
        return std::cbrt(x);
    case LinkShaper::Sine:
        return smoothStep(x);
    case LinkShaper::DoubleSine:
        return smoothStep(smoothStep(x));
    case LinkShaper::Quantize0025:
        return gate(x < 0.25f);
    case LinkShaper::Quantize0050:
        return gate(x < 0.5f);
    case LinkShaper::Quantize0075:
        return gate(x < 0.75f);
    case LinkShaper::Quantize2550:
        return gate(x >= 0.25f && x < 0.5f);
    case LinkShaper::Quantize5075:
        return gate(x >= 0.5f && x < 0.75f);
    case LinkShaper::Quantize75100:
        return gate(x >= 0.75f);
    }
    return x;
}

struct Drive {
    float value;
    float depth;
};

// Modes other than 0 fold the depth about 0.5. In mode 1 with value 0.5, depth 0.75 gives value
// 0.75 at depth 0.5, and depth 0.25 gives the inverted value 0.25, also at depth 0.5.
Drive resolveDepthMode(Drive drive, int mode) {
    if (mode == 0)
        return drive;
    const bool halfRange = mode == 1;
    if (drive.depth > 0.5f)
        return {.value = halfRange ? (drive.value + 1.0f) * 0.5f : drive.value, .depth = 2.0f * drive.depth - 1.0f};
    const float inverted = 1.0f - drive.value;
    return {.value = halfRange ? inverted * 0.5f : inverted, .depth = 1.0f - 2.0f * drive.depth};
}

// Scales multiply and offsets add, so the order of the links matters only for rounding. The scaled
// modes pull towards 0, 0.5 or 1: depth 0.5 and value 0.25 give an attenuation of 0.375, which
// takes a parameter at 0.5 to 0.3125 (Scaled), 0.5 (CenterScaled) or 0.6875 (ReverseScaled).
void applyPolarity(LinkPolarity polarity, Drive drive, ModulationTransform& transform) {
    const float attenuation = drive.depth * (1.0f - drive.value);
    switch (polarity) {
    case LinkPolarity::Scaled:
        transform.scale *= 1.0f - attenuation;
        break;
    case LinkPolarity::Bipolar:
        transform.offset += drive.depth * (2.0f * drive.value - 1.0f);
        break;
    case LinkPolarity::CenterScaled:
        transform.scale *= 1.0f - attenuation;
        transform.offset += attenuation * 0.5f;
        break;
    case LinkPolarity::ReverseScaled:
        transform.scale *= 1.0f - attenuation;
        transform.offset += attenuation;
        break;
    case LinkPolarity::Unipolar:
        transform.offset += drive.depth * drive.value;
        break;
    case LinkPolarity::ReverseUnipolar:
        transform.offset -= drive.depth * drive.value;
        break;
    }
}

// Walks the pointers that lead to the records, so the head needs no case of its own. The link must
// be in the list, as the walk has no test for the end.
void removeFromList(ModulationLink*& head, ModulationLink& link, ModulationLink* ModulationLink::*next) {
    ModulationLink** place = &head;
    while (*place != &link)
        place = &((*place)->*next);
    *place = std::exchange(link.*next, nullptr);
}

/// The transforms of one pass, in the order in which their parameters were first touched.
class PassTransforms {
public:
    // The reference points into a fixed array and stays good while entries are added. Unused
    // entries also carry parameter 0, so the set decides whether an entry exists, not a search.
    ModulationTransform& of(int parameter) {
        if (!touched.test(parameter)) {
            touched.set(parameter);
            entries[count] = {.parameter = parameter, .transform = {}};
            return entries[count++].transform;
        }
        return std::ranges::find(entries, parameter, &Entry::parameter)->transform;
    }

    const ParameterSet& getTouched() const { return touched; }
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.begin() + count; }

private:
    struct Entry {
        int parameter = 0;
        ModulationTransform transform;
    };

    std::array<Entry, ParameterSet::kCapacity> entries;
    int count = 0;
    ParameterSet touched;
};

} // namespace

// The depth mode inverts the shaped value before min and max map it. With Square fully on, mode 0,
// min 0.2 and max 0.6, a source at 0.5 becomes 0.25 and then 0.3.
void ModulationTransform::accumulate(const ModulationLinkModel& link, float sourceValue, float depth, int depthMode) {
    const float shaped = Dsp::blend(sourceValue, shape(link.shaper, sourceValue), link.shaperAmount.get());
    const Drive drive = resolveDepthMode({.value = shaped, .depth = depth}, depthMode);
    const float mapped = Dsp::blend(link.min.get(), link.max.get(), drive.value);
    applyPolarity(link.polarity, {.value = mapped, .depth = drive.depth * link.amount}, *this);
}

float ModulationTransform::apply(float value) const {
    return Dsp::clampUnit(value * scale + offset);
}

ModulationLink& ModulationLink::create(ModulationSource& source, ModulationTarget& target,
                                       const ModulationLinksModel& links, int index) {
    std::shared_ptr<ModulationLinkModel> model = links.getLinks().at(static_cast<std::size_t>(index));
    // The id is in the shared model, so links already running from this model answer to the new
    // one too.
    model->id = ModulationLinkModel::newId();
    model->numRunningLinks = model->numRunningLinks + 1;

    ModulationLink& link = *source.pool.allocate();
    link.source = &source;
    link.target = &target;
    link.model = std::move(model);
    // Goes in at the head, so findLinkById meets the newest link first.
    link.nextInSource = std::exchange(source.outgoingLinks, &link);
    target.addLink(link);
    return link;
}

void ModulationLink::unlink() {
    // Both are read beforehand, because release clears the target and the model.
    ModulationTarget& formerTarget = *target;
    const int parameter = model->parameter;
    release();
    formerTarget.restoreAfterUnlink(parameter);
}

void ModulationLink::release() {
    removeFromList(source->outgoingLinks, *this, &ModulationLink::nextInSource);
    removeFromList(target->incomingLinks, *this, &ModulationLink::nextInTarget);
    model->numRunningLinks = model->numRunningLinks - 1;
    // A pooled record must not keep the model alive. The return to the pool comes last, as the
    // record may be taken again from then on.
    model.reset();
    target = nullptr;
    std::exchange(source, nullptr)->pool.giveBack(this);
}

void ModulationLink::accumulate(float sourceValue, ModulationTransform& transform) const {
    transform.accumulate(*model, sourceValue, source->getDepth(), source->getDepthMode());
}

ModulationSource::~ModulationSource() {
    removeAllLinks();
}

ModulationLink* ModulationSource::findLinkById(std::uint64_t id) const {
    ModulationLink* link = outgoingLinks;
    while (link && link->model->id != id)
        link = link->nextInSource;
    return link;
}

void ModulationSource::removeAllLinks() {
    while (outgoingLinks)
        outgoingLinks->unlink();
}

ModulationTarget::ModulationTarget(int numParameters)
    : baseValues(static_cast<std::size_t>(std::max(numParameters, 0))) {}

ModulationTarget::~ModulationTarget() {
    // Not unlink, because that would call the pure virtual getOwnerParameter after the derived
    // part is destroyed.
    while (incomingLinks)
        incomingLinks->release();
}

void ModulationTarget::removeAllLinks() {
    while (incomingLinks)
        incomingLinks->unlink();
}

void ModulationTarget::applyModulation() {
    // Most targets have no links, and then this is a test and a return, without setting up the pass.
    if (incomingLinks)
        applyIncomingLinks();
}

void ModulationTarget::applyIncomingLinks() {
    PassTransforms transforms;
    for (const ModulationLink* link = incomingLinks; link; link = link->nextInTarget) {
        ModulationLinkModel& model = *link->model;
        const int parameter = model.parameter;
        if (!model.enabled || !link->source->isSourceActive() || !canModulate(parameter))
            continue;
        link->accumulate(link->source->getOutputValue(model.output), transforms.of(parameter));
        // The flag is in the shared model, so other links made from it are skipped from here on as
        // well.
        if (model.oneShot)
            model.enabled = false;
    }

    // If the last pass set parameters 2 and 5 and this one only 5, then 2 gets its owner's value
    // back below. The set is replaced first, so isModulated already answers for this pass while
    // setBaseValue runs.
    const ParameterSet previous = std::exchange(modulated, transforms.getTouched());
    for (const auto& [parameter, transform] : transforms)
        setBaseValue(parameter, transform.apply(getOwnerParameter(parameter)));
    previous.forEach([this](int parameter) {
        if (!modulated.test(parameter))
            setBaseValue(parameter, Dsp::clampUnit(getOwnerParameter(parameter)));
    });
}

void ModulationTarget::setBaseValue(int index, float value) {
    if (hasParameter(index))
        baseValues[static_cast<std::size_t>(index)] = value;
}

float ModulationTarget::getVoiceParameter(int index) const {
    return hasParameter(index) ? baseValues[static_cast<std::size_t>(index)] : 0.0f;
}

// Compares the model by address, because its id is renewed with each new link.
bool ModulationTarget::hasLink(const ModulationSource& source, const ModulationLinkModel& model) const {
    for (const ModulationLink* link = incomingLinks; link; link = link->nextInTarget) {
        if (link->source == &source && link->model.get() == &model)
            return true;
    }
    return false;
}

void ModulationTarget::addLink(ModulationLink& link) {
    link.nextInTarget = std::exchange(incomingLinks, &link);
}

// A parameter that the last pass didn't set is missing from the set that the next pass compares
// with, so it is restored here at once, even while other links remain.
void ModulationTarget::restoreAfterUnlink(int parameter) {
    // While links remain, the next pass sees to the modulated parameters. After the last link no pass runs.
    const bool leftToNextPass = isModulated(parameter);
    ParameterSet toRestore = incomingLinks ? ParameterSet{} : std::exchange(modulated, {});
    if (!leftToNextPass && canModulate(parameter))
        toRestore.set(parameter);
    toRestore.forEach([this](int index) { setBaseValue(index, getOwnerParameter(index)); });
}

} // namespace Fendrel
