// A module's two stored forms, the module state and the program state.

#include "engine/modules/core/MvnPlugin.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/base/json/Parser.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/registry/PluginFactory.h"
#include "engine/project/MvnProject.h"

namespace Mvn {
namespace {

/// In a parameter list, stands for the parameter's default.
constexpr const char* kDefaultEntry = "-";

/// The uid of a copy: `prefix` takes the place of the "_12_" that an earlier copy left, or else goes in front. Other
/// uids that begin with an underscore stay as they are.
std::string uidOfCopy(const std::string& uid, const std::string& prefix) {
    // With the prefix "_7_", "lfo" becomes "_7_lfo".
    if (!uid.starts_with('_'))
        return prefix + uid;
    const bool numbered = uid.size() > 1 && uid[1] >= '0' && uid[1] <= '9';
    // The search starts behind the leading underscore. In "_12_lfo" it finds position 3, so the
    // result is "_7_lfo" and prefixes do not pile up when a copy is copied. "_main" has no digit
    // and "_12" no second underscore, so both stay.
    const std::size_t prefixEnd = uid.find('_', 1);
    return numbered && prefixEnd != std::string::npos ? prefix + uid.substr(prefixEnd + 1) : uid;
}

} // namespace

// `edit` is declared first, so the lock is held before the flag turns true. `exchange` keeps the
// former value for the destructor.
MvnPlugin::RestoreScope::RestoreScope(MvnPlugin& restoredModule)
    : edit(restoredModule.lockForEdit()), plugin(restoredModule), wasRestoring(plugin.restoringState.exchange(true)) {}

MvnPlugin::RestoreScope::~RestoreScope() {
    // An inner scope puts back true, and only the outermost one clears the flag. The lock is
    // released after this, when the members are destroyed.
    plugin.restoringState = wasRestoring;
}

void MvnPlugin::getState(mvnjson::value& out) {
    InternalSynth::getState(out);
    out["isSealed"] = sealed;
    out["processingLevel"] = getProcessingLevel();
    // Written only for a module with its own divisions. When the key is absent,
    // `readTempoDivisions` returns the module to the product's table.
    if (ownTempoDivisions) {
        mvnjson::value ratios(mvnjson::Kind::Array);
        ownTempoDivisions->appendRatiosToJson(ratios);
        out["timeDivManager"] = std::move(ratios);
    }
}

bool MvnPlugin::setState(const mvnjson::value& state) {
    const RestoreScope restoring(*this);
    // Comes before the base class reads the rest, so that a division looked up meanwhile is taken
    // from the restored table.
    readTempoDivisions(state.find("timeDivManager"));
    const bool accepted = InternalSynth::setState(state);
    sealed = state.getBool("isSealed");
    // Only stores the level; the voices follow in pass 0 of `afterStateRestored`. The cast keeps
    // the level in 0..255, so a stored -1 becomes 255, which is `kUnchosenLevel`.
    applyProcessingLevel(static_cast<std::uint8_t>(state.getInt("processingLevel", defaultProcessingLevel())));
    return accepted;
}

void MvnPlugin::readTempoDivisions(const mvnjson::value* stored) {
    ownTempoDivisions.reset();
    if (stored && stored->isArray()) {
        ownTempoDivisions = std::make_unique<TempoSyncDivisionsManager>();
        ownTempoDivisions->setFromJson(*stored);
    }
}

void MvnPlugin::getProgramState(mvnjson::value& out, bool fromFullState) {
    InternalSynth::getProgramState(out, fromFullState);
    if (info.panelVersion != 0)
        out["panelVersion"] = info.panelVersion;
    // -1 is left out because it is also what reading a missing key gives.
    if (presetParametersIndex != -1)
        out["currentPresetParameters"] = presetParametersIndex;
    if (settings)
        settings->getState(out["pluginSettings"]);
    // Even a program holds the full state of the feedback plug-in, its processing level included,
    // which `readFeedbackPlugin` has to allow for.
    if (feedbackPlugin)
        feedbackPlugin->getState(out["customFeedbackPlugin"]);
    if (!stash.empty())
        out["stash"] = stash;
}

bool MvnPlugin::setProgramState(const mvnjson::value& state, bool fromFullState) {
    // Refused before anything has changed.
    if (!state.isObject())
        return false;
    warnOfNewerPanel(state);

    const RestoreScope restoring(*this);
    stash = state.getString("stash");
    readFeedbackPlugin(state.get("customFeedbackPlugin"), fromFullState);
    presetParametersIndex = state.getInt("currentPresetParameters", -1);
    if (settings)
        readSettings(state.find("pluginSettings"));

    // The base class may overwrite the bypass along with the other parameters, so it is saved here
    // and written back after a program on its own.
    const float bypass = getParameter(kBypass);
    const bool accepted = InternalSynth::setProgramState(state, fromFullState);
    if (!fromFullState)
        setParameter(kBypass, bypass);

    // The settings were read before the parameters, but the voices hear of them only now, when
    // both are in place.
    if (settings)
        notifyVoicesSettingsChanged();
    if (const std::string script = state.getString("js"); !script.empty()) {
        PluginEvents& hub = getPluginEvents();
        hub.getGlobalEventsQueue().postEvent(hub.evaluateScriptRequest, script, true);
    }
    // Last, so that the voices restart from the finished program.
    resetVoices();
    return accepted;
}

void MvnPlugin::warnOfNewerPanel(const mvnjson::value& state) {
    // Only a warning, and loading goes on. A stored 3 against a 2 here fires it; an equal or lower
    // version does not.
    if (state.getInt64("panelVersion") > info.panelVersion)
        getPluginEvents().panelUpdateWarning.fire(getDisplayName());
}

void MvnPlugin::readFeedbackPlugin(const mvnjson::value& state, bool fromFullState) {
    // Filled only when there is something to remove. It lives to the end of the method, so it
    // spans the deletion and the loading of the replacement.
    std::optional<InstrumentBase::Removal> removal;
    if (feedbackPlugin)
        removal.emplace(*ownerInstrument);
    // The old one goes first, because the new one probably wants its uid.
    deleteFeedbackPlugin();
    // A state without a feedback plug-in ends here, with the old one gone.
    if (!state.hasStringMember("path") || !state.hasStringMember("uid"))
        return;
    // No owner runs the passes of a restored state after a program, so the voices of its feedback plug-in are built
    // here, once the plug-in has its state: the modules of a chain exist only then, and the modulators that the build
    // tells link to voices that stay.
    const bool inProgram = !fromFullState;
    attachFeedbackPlugin(PluginFactory::instance().createPlugin<MvnEffect>(state.getString("path"), *ownerInstrument,
                                                                           state.getString("uid")),
                         !inProgram);
    // Stays null when nothing could be created or attached.
    if (!feedbackPlugin)
        return;
    feedbackPlugin->setState(state);
    // Must stand between `setState`, which has just stored the level from the program, and the
    // rebuild, whose pool size depends on the level.
    if (inProgram) {
        // The program may come from a module at another level.
        feedbackPlugin->applyProcessingLevel(processingLevel);
        // Takes the place of pass 0, which would build without telling the owners.
        feedbackPlugin->rebuildVoices({.notify = true, .startGlobal = true});
    }
    restartFeedbackVoices();
    if (inProgram)
        feedbackPlugin->afterStateRestored(1);
}

void MvnPlugin::readSettings(const mvnjson::value* stored) {
    const mvnjson::value& overrides = getProject().getOverrideSettings(getTypeId());
    // With neither stored values nor overrides, nothing of the previous program's settings may
    // remain.
    if (!stored && !overrides.isObject()) {
        settings->resetToDefaults();
        return;
    }
    mvnjson::value merged = stored ? *stored : mvnjson::value(mvnjson::Kind::Object);
    // Overrides win over stored values: {a: 1, b: 2} with an override {b: 5} is read as {a: 1, b:
    // 5}.
    for (const auto& [key, forced] : overrides.asObject())
        merged[key] = forced;
    settings->setState(merged);
}

void MvnPlugin::applySettings(const mvnjson::value& state) {
    if (!settings)
        return;
    const auto edit = lockForEdit();
    // Takes the state as given; unlike `readSettings`, this merges no overrides.
    settings->setState(state);
    notifyVoicesSettingsChanged();
}

void MvnPlugin::setParameters(const mvnjson::array& values, const mvnjson::value& state) {
    mvnjson::array migrated = values;
    // Has to come before the base class reads the list, because entries are matched to parameters
    // by position.
    migrateParameters(migrated, state);
    InternalSynth::setParameters(migrated, state);
    // With 5 entries for 8 parameters, 5, 6 and 7 take their defaults. A list that is long enough
    // skips the loop.
    for (int index = static_cast<int>(migrated.size()); index < getNumParameters(); ++index)
        setParameter(index, getParameterDefaultValue(index));
}

void MvnPlugin::migrateParameters(mvnjson::array& values, const mvnjson::value& state) const {
    widenParameterBlock(values, 0, kNumBaseParameters, state.get("ncpp"));
}

void MvnPlugin::widenParameterBlock(mvnjson::array& values, int first, int count, const mvnjson::value& storedCount) {
    // Without a stored count the block is taken to have today's size, so nothing is inserted.
    const std::int64_t stored = storedCount.isInteger() ? storedCount.asInt64() : count;
    // A block that ends exactly at the end of the list is still widened; one that would reach
    // beyond it is left alone.
    if (stored < 0 || stored >= count || first + stored > std::ssize(values))
        return;
    // With `first` 0, `count` 3 and 2 stored, [a, b, c, d] becomes [a, b, "-", c, d], so c and d
    // move to the positions that their parameters have today.
    values.insert(values.begin() + first + stored, static_cast<std::size_t>(count - stored), kDefaultEntry);
}

void MvnPlugin::setPresetParameters(int index) {
    mvnjson::value preset;
    // The parser answers with an error text, so empty means success. After a failure the index and
    // the parameters stay as they were.
    if (mvnjson::parse(preset, getPresetParametersData(index)).empty()) {
        presetParametersIndex = index;
        if (preset.contains("parameters")) {
            // The whole object goes along as the state, so that the migration can find its counts
            // in it.
            setParameters(preset.getArray("parameters"), preset);
            setProgramName(getPresetParametersName(index));
        }
    }
    presetChanged();
}

void MvnPlugin::afterStateRestored(int pass) {
    // The feedback plug-in goes first, so in pass 0 its voices exist before those of this module,
    // which run it, are built.
    if (feedbackPlugin)
        feedbackPlugin->afterStateRestored(pass);
    if (pass == 0)
        rebuildVoices({.notify = false, .startGlobal = true});
    // Runs in both passes, so that the voice values start from the stored parameters whatever the
    // build wrote there.
    copyParametersToVoiceValues();
}

void MvnPlugin::setSealed(bool shouldBeSealed) {
    sealed = shouldBeSealed;
    if (feedbackPlugin)
        feedbackPlugin->setSealed(shouldBeSealed);
}

void MvnPlugin::updateUids(mvnjson::value& state, const std::string& prefix) {
    // One prefix serves the whole state, so a uid and the references to it change alike and still
    // match.
    const std::string newPrefix = prefix.empty() ? ownerInstrument->makeUidPrefix() : prefix;
    const std::string rootUid = state.getString(state.hasStringMember("self") ? "self" : "uid");

    updateValueForKeys(state, {"uid", "mainEnv"}, [&](std::string& uid) {
        // The root's uid, and references to it, become the uid that this module already has. An
        // empty root uid matches nothing, so an empty entry is not mistaken for the root.
        uid = !rootUid.empty() && uid == rootUid ? getUid() : uidOfCopy(uid, newPrefix);
    });
}

} // namespace Mvn
