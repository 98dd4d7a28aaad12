// A module's life, owners and feedback plug-in.

#include "engine/modules/core/MvnPlugin.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/base/music/TempoSyncDivisions.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/LayerBase.h"
#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {
namespace {

/// An instance name that begins like this stands for the uid of the module's owner, followed by the rest.
constexpr std::string_view kOwnerUidMark = "[$]";

// The parameter is 1 while the module runs, so 1 reads as bypass "OFF" and 0 as "ON".
std::string bypassText(float value) {
    return value >= 0.5f ? "OFF" : "ON";
}

} // namespace

/// Links to "Bypass" end here and not in a voice, so that they go on working while the module is bypassed.
class MvnPlugin::BypassModulationProcessor final : public Fendrel::ModulationTarget {
public:
    explicit BypassModulationProcessor(MvnPlugin& target) : ModulationTarget(1), plugin(target) {}

    float getOwnerParameter(int index) const override { return plugin.getParameter(index); }
    bool isOwnerParameterBipolar(int) const override { return true; }

    void setBaseValue(int index, float value) override {
        const bool bypass = value <= 0.5f;
        // Compared with the request and not with `isBypassed`, which stays false while an effect
        // fades out. Otherwise a repeated value would count as a second request in
        // `MvnEffect::setBypassed` and cut the fade short.
        if (index == kBypass && bypass != plugin.isBypassRequested())
            plugin.setBypassed(bypass);
    }

private:
    MvnPlugin& plugin;
};

// The context's instrument is the owner from the start, so `ownerInstrument` is never null, even
// before the first `setOwnerInstrument`.
MvnPlugin::MvnPlugin(const ModuleContext& context)
    : InternalSynth(context.instrument.getPluginEvents(), context.instrument.getPluginRegistry(), context.uid),
      info(context.info), ownerInstrument(&context.instrument),
      bypassModulationProcessor(std::make_unique<BypassModulationProcessor>(*this)) {
    addParameters<kBypass, kNumBaseParameters>({
        {.name = "Bypass", .defaultValue = 1.0f, .text = bypassText, .steps = 1},
        {.name = "Tempo sync", .text = onOffText, .steps = 1},
        {.name = "Contextual"},
    });
}

MvnPlugin::~MvnPlugin() = default;

void MvnPlugin::start() {
    InternalSynth::start();
    if (info.has(ModuleFlag::WantsIdle))
        subscribe(getPluginEvents().uiIdle, [this] { handleEngineEvent(); });
}

void MvnPlugin::stop() {
    // Events go first, so that none calls into a module that is being taken apart. The edit lock
    // is taken only for freeing the voices.
    unsubscribeAll();
    invalidateScriptObject();
    detachUi();
    const auto edit = lockForEdit();
    InternalSynth::stop();
}

void MvnPlugin::beforeDelete() {
    // Ended before anything is dismantled: each `ModulePointer` to this module gives null from
    // here on.
    lifetime.end();
    const auto edit = lockForEdit();
    ownerInstrument->unregisterPlugin(*this);
    bypassModulationProcessor->removeAllLinks();
    deleteFeedbackPlugin();
    if (!isStarted()) // Then no `stop` comes to free the voices while the module is still whole.
        InternalSynth::stop();
}

EditLock::Edit MvnPlugin::lockForEdit() const {
    return EditLock::Edit(ownerInstrument->getEditLock());
}

MvnProject& MvnPlugin::getProject() const {
    return ownerInstrument->getProject();
}

PluginEvents& MvnPlugin::getPluginEvents() const {
    return ownerInstrument->getPluginEvents();
}

void MvnPlugin::setOwnerLayer(LayerBase* layer) {
    ownerLayer = layer;
    if (feedbackPlugin)
        feedbackPlugin->setOwnerLayer(layer);
    // A null layer leaves the instrument as it was.
    if (layer)
        setOwnerInstrument(layer->getOwnerInstrument());
}

void MvnPlugin::setOwnerInstrument(InstrumentBase& instrument) {
    if (ownerInstrument != &instrument) // Owners repeat this call while the audio thread reads the pointer.
        ownerInstrument = &instrument;
    if (feedbackPlugin)
        feedbackPlugin->setOwnerInstrument(instrument);
    instrument.registerPlugin(*this);
    resolveRelativeName();
}

void MvnPlugin::resolveRelativeName() {
    const std::string& name = getInstanceName();
    // A parent module takes precedence over the layer. With an owner uid of "Pad", the name
    // "[$]Env" gives the uid "PadEnv"; a bare "[$]" has nothing to append and is left alone.
    const MvnPlugin* nearestOwner = parentModule ? parentModule : ownerLayer;
    if (nearestOwner && name.size() > kOwnerUidMark.size() && name.starts_with(kOwnerUidMark))
        renameFromOwner(nearestOwner->getUid() + name.substr(kOwnerUidMark.size()));
}

bool MvnPlugin::renameFromOwner(const std::string& newUid) {
    // A taken uid is refused here rather than extended with underscores by the registry.
    if (newUid == getUid() || ownerInstrument->getPluginRegistry().find(newUid))
        return false;
    // Fired before the uid changes. Listeners such as `ModuleReference` compare the old uid with
    // their own and take over the new one.
    getPluginEvents().moduleRenamed.fire(getUid(), newUid);
    setUid(newUid);
    return true;
}

bool MvnPlugin::isClone() const {
    // A layer may be its own owner layer; without the second test this would recurse forever.
    return ownerLayer && ownerLayer != this && ownerLayer->isClone();
}

MvnPlugin* MvnPlugin::duplicate() {
    // The innermost owner makes the copy, because it holds the list in which the copy belongs.
    if (parentModule)
        return parentModule->duplicateChild(*this);
    if (ownerLayer)
        return ownerLayer->duplicateChild(*this);
    return ownerInstrument->duplicateModule(*this);
}

MvnPlugin* MvnPlugin::addCopyOf(MvnPlugin& original) {
    MvnPlugin* const copy = addModule(original.info.kind, original.getTypeId(), {});
    if (copy) {
        mvnjson::value state(mvnjson::Kind::Object);
        original.getState(state);
        // The copy adjusts the uids in the state before it reads that state.
        copy->updateUids(state, {});
        copy->setState(state);
    }
    return copy;
}

float MvnPlugin::getCpuCost() const {
    return info.cpuCostWeight + (feedbackPlugin ? feedbackPlugin->getCpuCost() : 0.0f);
}

float MvnPlugin::getGlobalCpuCost() const {
    return isPerVoice() ? 0.0f : getCpuCost();
}

float MvnPlugin::getTotalCpuCost() const {
    // A module that runs per voice costs its weight times the polyphony: 0.5 plus 0.25 for its
    // feedback plug-in, with 8 notes, gives 6. Without a layer it counts as 0 here, and a module
    // that runs once is covered by the global cost alone.
    const int numVoices = ownerLayer && isPerVoice() ? ownerLayer->getPolyphony() : 0;
    return getGlobalCpuCost() + getCpuCost() * static_cast<float>(numVoices);
}

MvnPlugin* MvnPlugin::addEffect(const std::string& typeId, const std::string&) {
    return createFeedbackPlugin(typeId);
}

MvnPlugin* MvnPlugin::createFeedbackPlugin(const std::string& typeId) {
    if (!acceptsFeedbackPlugin())
        return nullptr;
    auto effect = PluginFactory::instance().createPlugin<MvnEffect>(typeId, *ownerInstrument, {});
    // Up to here the present feedback plug-in is untouched, so a type that cannot be created does
    // not cost the user the old one.
    if (!effect)
        return nullptr;
    effect->setInstanceName(effect->getDisplayName());
    setFeedbackPlugin(std::move(effect));
    return feedbackPlugin.get();
}

void MvnPlugin::setFeedbackPlugin(Fendrel::PluginPtr<MvnPlugin> plugin) {
    attachFeedbackPlugin(std::move(plugin), true);
}

void MvnPlugin::attachFeedbackPlugin(Fendrel::PluginPtr<MvnPlugin> plugin, bool buildVoices) {
    // Declared before `edit` and so destroyed after it: the editor looks modules up again only
    // when the new plug-in is in place and this function has let go of the lock. With nothing to
    // delete, no announcement is made.
    std::optional<InstrumentBase::Removal> removal;
    if (feedbackPlugin)
        removal.emplace(*ownerInstrument);
    const auto edit = lockForEdit();
    deleteFeedbackPlugin();
    // A null plug-in thus just removes the present one.
    if (!plugin)
        return;

    plugin->setOwnerLayer(ownerLayer);
    // Needed when there is no layer, since `setOwnerLayer` then does not pass on an instrument.
    plugin->setOwnerInstrument(*ownerInstrument);
    plugin->setParentModule(this);
    plugin->start();
    // `setProcessingLevel` would rebuild the voices of an effect in any case; this leaves that
    // choice to `buildVoices`.
    plugin->applyProcessingLevel(processingLevel);
    if (buildVoices)
        plugin->rebuildVoices({.notify = true, .startGlobal = true});
    feedbackPlugin = std::move(plugin);
    // Our voices can only pick up the new plug-in once `feedbackPlugin` points to it. Those fading
    // out are skipped.
    if (buildVoices)
        restartFeedbackVoices();
}

void MvnPlugin::restartFeedbackVoices() {
    forEachActiveVoice([](MvnVoice& voice) {
        if (!voice.isFadingOut())
            voice.restartFeedbackVoice();
    });
}

void MvnPlugin::deleteFeedbackPlugin() {
    if (!feedbackPlugin)
        return;
    // Its voices tell ours as they go.
    const std::string deletedUid = feedbackPlugin->getUid();
    // The uid was copied because the event needs it after the module is gone.
    feedbackPlugin.reset();
    getPluginEvents().pluginDeleted.fire(deletedUid);
}

void MvnPlugin::pluginDeleted(MvnPlugin& child) {
    if (&child != feedbackPlugin.get())
        return;
    {
        const auto edit = lockForEdit();
        // The voices end at once, and `release` then gives up ownership without deleting the
        // child, which is left to the caller.
        child.shutup(false);
        static_cast<void>(feedbackPlugin.release());
    }
    // Called after the block above has released its edit lock.
    ownerInstrument->notifyModuleListChanged(false);
}

} // namespace Mvn
