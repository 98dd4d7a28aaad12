/*
 * Carries parameter writes from any thread to the audio thread and the editor, cuts blocks for
 * rendering, and saves and restores programs. A write stores the value and marks it in two sets:
 * `applyDirtyParameters` empties one for the sound, `refresh` the other for the editor. Loading a
 * program goes through `setParameter` as well, so it reaches both in the same way. `start` arms
 * the control-rate countdown that rendering and `skipControlPeriods` share.
 */
#include "engine/base/plugin/InternalPlugin.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/events/LocalEvents.h"
#include "engine/base/json/Parser.h"
#include "engine/base/text/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Fendrel {
namespace {

constexpr std::uint32_t kRefreshIntervalMs = 102;
constexpr const char* kDefaultProgramName = "Default";
/// In a list of parameter values.
constexpr const char* kUseDefault = "-";

// Atomic, so that plug-ins created on several threads at once get different numbers.
std::atomic<std::uint64_t> instancesCreated = 0;

} // namespace

// The name comes from `getUid`, not from the argument, which has been moved from and may not be
// the uid finally registered. The base that holds the uid is built before the members.
InternalPlugin::InternalPlugin(LocalEvents& events, PluginRegistry& registry, std::string uid)
    : ObjectWithUID(this, registry, std::move(uid)), ThrottledRefresh(kRefreshIntervalMs), localEvents(events),
      instanceNumber(++instancesCreated), instanceName(getUid()), programName(kDefaultProgramName) {}

void InternalPlugin::setProgramName(const std::string& name) {
    programName = name;
    localEvents.programNameChanged.fire(getUid(), name);
}

void InternalPlugin::start() {
    if (isStarted())
        stop();
    // A negative rate counts as none.
    controlRatePeriod = std::max(getControlRate(), 0);
    controlRateCounter = controlRatePeriod;
    // Values stored earlier, such as those of a state loaded before the start, survive, because
    // only indices beyond the stored count are filled.
    if (getNumStoredParameters() != getNumParameters())
        resizeParameters(getNumParameters());
}

void InternalPlugin::stop() {
    // This alone makes `isStarted` false. The countdown keeps its value until the next `start`.
    controlRatePeriod = 0;
}

void InternalPlugin::deletePlugin() {
    // The editor goes first, while the plug-in it shows is still whole. `beforeDelete` is called
    // from here and not from the destructor, where a virtual call would no longer reach the
    // derived class.
    detachUi();
    if (isStarted())
        stop();
    beforeDelete();
    delete this;
}

IPluginShell* InternalPlugin::getShell() const {
    return localEvents.getPlugin();
}

float InternalPlugin::getSampleRate() const {
    return getShell() ? getShell()->getProcessingRate() : kDefaultSampleRate;
}

float InternalPlugin::getTempo() const {
    return getShell() ? getShell()->getTempo() : kDefaultTempo;
}

bool InternalPlugin::hasTempoChanged() const {
    return getShell() && getShell()->hasTempoChanged();
}

float InternalPlugin::getControlRateInverse() const {
    // Asks for the rate itself, not the stored period, so the answer is right before `start` too.
    // A rate of 32 gives 0.03125.
    const int period = getControlRate();
    return period == 0 ? 1.0f : 1.0f / static_cast<float>(period);
}

void InternalPlugin::process(IMidiEventsSource& events, float** inputs, float** outputs, int numSamples) {
    // The answer of `processBlock`, whether anything still sounds, is dropped here.
    renderInPieces(events, numSamples, [&](int offset, int count) { processBlock(inputs, outputs, offset, count); });
}

void InternalPlugin::processAdding(IMidiEventsSource& events, float** inputs, float** outputs, int numSamples) {
    renderInPieces(events, numSamples,
                   [&](int offset, int count) { processBlockAdding(inputs, outputs, offset, count); });
}

int InternalPlugin::skipControlPeriods(int frames) {
    int ticks = 0;
    // With a period of 32 and 10 frames left on the countdown, 50 frames give a tick after 10,
    // another after 42, and leave the countdown at 24. With both period and countdown at 0 no pass
    // would make progress, hence the demand for a started plug-in.
    for (int left = frames; left > 0;) {
        const int count = std::min(left, controlRateCounter);
        controlRateCounter -= count;
        left -= count;
        if (controlRateCounter <= 0) {
            controlRateCounter = controlRatePeriod;
            ++ticks;
        }
    }
    return ticks;
}

std::string InternalPlugin::getParameterDisplay(int index, float value) const {
    return percentText(index, value);
}

std::string InternalPlugin::percentText(int index, float value) const {
    constexpr int kLimit = std::numeric_limits<int>::max();
    // Spreads 0..1 over -1..1, so a bipolar 0.25 shows as -50 %.
    const float shown = isParameterBipolar(index) ? 2.0f * value - 1.0f : value;
    return std::to_string(Dsp::truncateTo(shown * 100.0f, -kLimit, kLimit)) + " %";
}

float InternalPlugin::valueFromText(int index, const std::string& text) const {
    const std::optional<float> plain = parseFloat(text);
    // The text holds a plain value in the parameter's range: with the default range 25 gives 0.25.
    // Infinity and NaN are turned into 0 before they can become a parameter value.
    return plain && std::isfinite(*plain) ? normalizeValue(index, *plain) : 0.0f;
}

float InternalPlugin::normalizeValue(int index, float plain) const {
    const ParameterRange range = getParameterRange(index);
    // A range of no width would divide by zero. From -24 to 24, a plain 12 gives 0.75.
    return range.max == range.min ? 0.0f : (plain - range.min) / (range.max - range.min);
}

void InternalPlugin::resizeParameters(int count) {
    for (int index = getNumStoredParameters(); index < std::min(count, kMaxParameters); ++index) {
        // The default is written before the count is released. A thread that reads the new count
        // therefore finds the value in place.
        parameterValues[index] = getParameterDefaultValue(index);
        numStoredParameters.store(index + 1, std::memory_order_release);
    }
}

void InternalPlugin::setParameter(int index, float value) {
    if (!isStored(index))
        return;
    filterParameterValue(index, value);
    // The value goes in before the marks. The other way round, a reader could take the mark, read
    // the old value and never hear of the new one.
    parameterValues[index] = value;
    audioDirty.set(index);
    guiDirty.set(index);
    requestRefresh();
}

void InternalPlugin::applyDirtyParameters() {
    // Nearly every tick finds nothing written, and then the look alone is much cheaper than taking an empty set.
    if (audioDirty.isEmpty())
        return;
    audioDirty.take().forEach([this](int index) { onParameterChanged(index, parameterValues[index]); });
}

void InternalPlugin::markParameterDirty(int index) {
    // Marks for the audio thread alone; the editor is not told, since the value is the same.
    if (isStored(index))
        audioDirty.set(index);
}

void InternalPlugin::setUiPeer(IPluginUiPeer* peer) {
    uiPeer = peer;
    // Refreshing runs on the shell's timer, so without a shell the peer is remembered but hears
    // nothing.
    if (peer && getShell())
        startRefreshing(getShell()->getMainTimer());
    else
        stopRefreshing();
}

void InternalPlugin::detachUi() {
    if (IPluginUiPeer* peer = uiPeer) {
        // Forgets the peer first, because removing the view may destroy it and `uiPeer` would be
        // left dangling.
        setUiPeer(nullptr);
        peer->removeFromParent();
    }
}

void InternalPlugin::refresh() {
    refreshParameters(guiDirty.take());
}

void InternalPlugin::getState(mvnjson::value& out) {
    getProgramState(out, true);
    out["uid"] = getUid();
    // For plug-ins whose program leaves the parameters out. When both apply, the same list is
    // written again.
    if (hasCustomParameterState())
        writeParameters(out);
}

bool InternalPlugin::setState(const mvnjson::value& state) {
    if (!state.hasStringMember("uid"))
        return false;
    // The uid changes before the program is read, so that the notice of the new program name
    // already carries it and an absent instance name falls back to it.
    if (std::string uid = state.getString("uid"); uid != getUid())
        setUid(std::move(uid));
    return setProgramState(state, true);
}

void InternalPlugin::getProgramState(mvnjson::value& out, bool fromFullState) {
    out["pluginName"] = getDisplayName();
    out["path"] = getTypeId();
    out["instanceName"] = instanceName;
    out["programName"] = programName;
    if (!fromFullState)
        out["self"] = getUid();
    if (wantsParametersState())
        writeParameters(out);
}

bool InternalPlugin::setProgramState(const mvnjson::value& state, bool) {
    if (!state.isObject())
        return false;
    requestRefresh();
    setProgramName(state.getString("programName", kDefaultProgramName));
    // A state without the list leaves all parameters as they are.
    if (const mvnjson::value& values = state.get("parameters"); values.isArray())
        setParameters(values.asArray(), state);
    instanceName = state.getString("instanceName", getUid());
    return true;
}

bool InternalPlugin::setProgramState(const std::string& text) {
    mvnjson::value state;
    if (const std::string error = mvnjson::parse(state, text); !error.empty()) {
        jonParseError(error);
        return false;
    }
    return setProgramState(state, false);
}

void InternalPlugin::setParameters(const mvnjson::array& values, const mvnjson::value&) {
    const int count = static_cast<int>(std::min<std::size_t>(values.size(), kMaxParameters));
    // Grows the storage first, since `setParameter` ignores indices that are not stored. So a
    // state can be loaded before `start`. A list shorter than the storage leaves the rest
    // unchanged.
    if (count > getNumStoredParameters())
        resizeParameters(count);

    for (int index = 0; index < count; ++index) {
        const mvnjson::value& value = values[index];
        if (value.isNumber())
            setParameter(index, value.asFloat());
        else if (value.asString() == kUseDefault)
            setParameter(index, getParameterDefaultValue(index));
    }
}

void InternalPlugin::writeParameters(mvnjson::value& out) const {
    mvnjson::array values;
    // The position in the list is the index, so each parameter gets an entry, even one not stored
    // yet.
    for (int index = 0; index < getNumParameters(); ++index)
        values.emplace_back(getParameter(index));
    out["parameters"] = std::move(values);
}

} // namespace Fendrel
