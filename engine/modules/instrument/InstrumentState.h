#pragma once

// Writes and reads the instrument's state, which is the host's chunk and the content of a preset. The full form carries
// the module graph. The parameters-only form carries the host parameters and some modules' settings, and reading it
// keeps the graph. GUI thread; writing also works on a host's worker thread while the GUI thread is kept out.

#include "engine/base/json/Value.h"

#include <atomic>

namespace Fendrel {
class PluginDescription;
}

namespace Mvn {

class InstrumentRenderer;
class ModuleGraph;
class MvnInstrument;

class InstrumentState {
public:
    enum class Form { Full, ParametersOnly };

    InstrumentState(MvnInstrument& owner, InstrumentRenderer& blockRenderer);

    /// Whether a state has ever been applied. Any thread.
    bool isLoaded() const { return stateLoaded; }

    /// In the form that the product has chosen, after the changes that wait in the queues have been made.
    void write(mvnjson::value& out);
    /// The members alone. Both write nothing until a state has been loaded.
    void writeMembers(mvnjson::value& out, Form form) const;

    /// A state that is refused leaves the patch as it was. One that only lacks its "uid" is applied, and answers false.
    bool read(const mvnjson::value& state);

    bool isTemplateVersionCompatible(const std::string& version) const;

private:
    void writeGraph(mvnjson::value& out) const;
    void writeHostParameters(mvnjson::value& out) const;
    void writeExtraSettings(mvnjson::value& out) const;

    bool readFullState(const mvnjson::value& state);
    bool rebuildFrom(const mvnjson::value& state);
    void readRacks(const mvnjson::value& state);
    void readOldFxBuses(const mvnjson::array& effectLists);
    void finishModules();
    void upgradeFormat(const mvnjson::value& storedVersion);
    void readTexts(const mvnjson::value& state);

    void readParamsState(const mvnjson::value& state);
    void readHostParameters(const mvnjson::array& values);

    void resetNoteCounters();
    void markApplied();
    void runUiRunnables() const;
    void flushGlobalEvents() const;

    MvnInstrument& instrument;
    InstrumentRenderer& renderer;
    ModuleGraph& graph;
    const Fendrel::PluginDescription& product;

    std::atomic<bool> stateLoaded{false};
    std::string templateVersion;
};

} // namespace Mvn
