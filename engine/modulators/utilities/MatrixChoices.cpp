/*
 * Translates parameter values into the sources and targets of a modulation matrix. The constructor
 * reads both lists once, as pairs of a module's uid and an index. Each later call picks an entry
 * by the value and looks its module up again, so no pointer is kept between calls. Entries are
 * checked at that moment and not while loading, and one that fits nothing is shown as "None".
 */
#include "engine/modulators/utilities/MatrixChoices.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/json/Parser.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/kinds/MvnModulator.h"
#include "engine/project/MvnProject.h"
#include "engine/project/file-systems/FileSystem.h"

namespace Mvn {
namespace {

constexpr const char* kNoneText = "None";

} // namespace

MatrixChoices::MatrixChoices(InstrumentBase& owner) : instrument(owner) {
    FileSystem* const content = instrument.getProject().getMainFileSystem();
    // Without a file system both lists stay empty.
    if (!content)
        return;
    const mvnjson::value configuration = mvnjson::parseOrNull(content->readFile("modulationMatrixConfig.json"));
    // Entries keep their order and are taken in unchecked, because a value picks by position:
    // leaving one out would make the same value mean another source.
    for (const mvnjson::value& entry : configuration.getArray("sources"))
        sources.push_back({entry.getString("uid"), entry.getInt64("output")});
    for (const mvnjson::value& entry : configuration.getArray("targets"))
        targets.push_back({entry.getString("uid"), entry.getInt64("param")});
}

MatrixChoices::Source MatrixChoices::sourceAt(float value) const {
    const Entry& entry = Fendrel::Dsp::choiceEntry(sources, value);
    // The cast gives null both for a uid that is not found and for a module that is no modulator,
    // so one test below covers the two.
    auto* const modulator = dynamic_cast<MvnModulator*>(instrument.findModule(entry.uid));
    if (!modulator || entry.index < 0 || entry.index >= modulator->getNumModulationOutputs())
        return {};
    // The index is narrowed only after the bounds check, so a huge number in the file cannot wrap
    // into a valid output.
    return {modulator, static_cast<int>(entry.index)};
}

MatrixChoices::Target MatrixChoices::targetAt(float value) const {
    const Entry& entry = Fendrel::Dsp::choiceEntry(targets, value);
    MvnPlugin* const module = instrument.findModule(entry.uid);
    // A target may be a module of any kind, as long as it has the parameter.
    if (!module || entry.index < 0 || entry.index >= module->getNumParameters())
        return {};
    return {module, static_cast<int>(entry.index)};
}

std::string MatrixChoices::sourceText(float value) const {
    const auto [modulator, output] = sourceAt(value);
    if (!modulator)
        return kNoneText;
    const std::string& name = modulator->getInstanceName();
    // The output is named only where there is a choice, as in "name:output".
    return modulator->getNumModulationOutputs() == 1 ? name : name + ':' + modulator->getOutputName(output);
}

std::string MatrixChoices::targetText(float value) const {
    const auto [module, parameter] = targetAt(value);
    return module ? module->getInstanceName() + ':' + module->getParameterName(parameter) : kNoneText;
}

} // namespace Mvn
