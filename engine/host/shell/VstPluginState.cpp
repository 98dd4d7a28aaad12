// The shell's programs and state chunks.
#include "engine/base/description/PluginDescription.h"
#include "engine/base/plugin/InternalPlugin.h"
#include "engine/host/shell/VstPlugin.h"
#include "platform/os/Files.h"

namespace Fendrel {
namespace {

/// Anything shorter is at best "{}".
constexpr std::size_t kShortestState = 3;
/// The AAX wrapper asks for the same state many times in a row.
constexpr std::chrono::milliseconds kChunkReuseTime{10};

/// What the host handed over from another thread is loaded at the next tick. Until then it is handed back only when it
/// is a state at all; bytes that would be refused must not take the place of the state that plays.
bool wouldLoad(const std::string& pending) {
    mvnjson::value state;
    return pending.size() < kShortestState || pending == kPlaceholderState ||
           (Serializable::parse(pending, state) && state.isObject());
}

} // namespace

VstPlugin::ProgramLoad::ProgramLoad(VstPlugin& plugin) : shell(plugin), lock(plugin.engineMutex) {
    ++shell.programLoadDepth;
}

VstPlugin::ProgramLoad::~ProgramLoad() {
    --shell.programLoadDepth;
}

void VstPlugin::setProgramName(const char* name) {
    const std::scoped_lock lock(engineMutex);
    if (InternalPlugin* const plugin = internalPlugin)
        plugin->setProgramName(name);
}

void VstPlugin::getProgramName(char* name) {
    const std::scoped_lock lock(engineMutex);
    const InternalPlugin* const plugin = internalPlugin;
    copyVstText(name, plugin != nullptr ? plugin->getProgramName() : "Default", kVstProgramNameSize);
}

bool VstPlugin::getProgramNameIndexed(std::int32_t /*category*/, std::int32_t index, char* name) {
    if (index == 0)
        getProgramName(name);
    return index == 0;
}

std::int32_t VstPlugin::getChunk(void** data, bool /*isPreset*/) {
    const std::scoped_lock lock(engineMutex);
    const Instant now = steadyNow();
    if (!hostIsVst2AaxWrapper || chunkText.empty() || now - lastChunkTime >= kChunkReuseTime)
        chunkText = takeState();
    lastChunkTime = now;
    *data = chunkText.data();
    return static_cast<std::int32_t>(chunkText.size());
}

std::string VstPlugin::takeState() {
    if (const auto pending = pendingState.read(); pending && wouldLoad(*pending))
        return *pending;
    beforeSaveProgram();
    mvnjson::value state(mvnjson::Kind::Object);
    if (InternalPlugin* const plugin = internalPlugin)
        plugin->getState(state);
    if (state.asObject().empty())
        return std::string(kPlaceholderState);
    return Serializable::serialize(state, description.useCompression());
}

std::int32_t VstPlugin::setChunk(const void* data, std::int32_t byteSize, bool /*isPreset*/) {
    if (closing)
        return 0;

    std::string state = data != nullptr ? std::string(static_cast<const char*>(data), byteSize) : std::string();
    if (!isUiThread()) {
        pendingState.publish(std::make_unique<const std::string>(state.empty() ? kPlaceholderState : state));
        return 1;
    }
    applyPendingState();
    loadProgram(state);
    return 0;
}

void VstPlugin::applyPendingState() {
    if (!pendingState.read())
        return;

    // Under the mutex, `getChunk` finds the state either still pending or already loaded.
    const std::scoped_lock lock(engineMutex);
    if (programLoadDepth > 0)
        return;
    if (const auto state = pendingState.exchange(nullptr)) {
        loadProgram(*state);
        requestDisplayUpdate();
    }
}

bool VstPlugin::loadProgram(const std::string& state) {
    const ProgramLoad load(*this);
    if (state.size() < kShortestState || state == kPlaceholderState)
        return loadDefaultProgram();
    InternalPlugin* const plugin = internalPlugin;
    return plugin != nullptr && plugin->setState(state);
}

bool VstPlugin::loadProgramFromFile(const std::string& path) {
    const std::optional<std::string> state = readWholeFile(path);
    if (!state)
        return false;
    applyPendingState();
    return loadProgram(*state);
}

bool VstPlugin::saveProgramToFile(const std::string& path) {
    applyPendingState();
    const std::scoped_lock lock(engineMutex);
    beforeSaveProgram();
    InternalPlugin* const plugin = internalPlugin;
    return plugin != nullptr && plugin->saveToFile(path, false);
}

} // namespace Fendrel
