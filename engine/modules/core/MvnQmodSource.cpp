/*
 * Keeps one atomic reading per output beside a list of names of the same length. Indices outside
 * that list read as empty or 0, and writes to them are dropped.
 */
#include "engine/modules/core/MvnQmodSource.h"

#include "dsp/maths/Clamp.h"

#include <utility>

namespace Mvn {

MvnQmodSource::MvnQmodSource(std::vector<std::string> outputNames) {
    setQmodOutputs(std::move(outputNames));
}

void MvnQmodSource::setQmodOutputs(std::vector<std::string> outputNames) {
    // Atomics cannot be moved, so a new vector replaces the old one. Its size is taken before the
    // names are moved away.
    values = std::vector<std::atomic<float>>(outputNames.size());
    names = std::move(outputNames);
}

std::string MvnQmodSource::getQmodName(int output) const {
    return hasOutput(output) ? names[output] : std::string();
}

float MvnQmodSource::getQmodValue(int output) const {
    return hasOutput(output) ? values[output].load(std::memory_order_relaxed) : 0.0f;
}

void MvnQmodSource::setQmodValue(int output, float reading) {
    if (hasOutput(output))
        values[output].store(Fendrel::Dsp::clampUnit(reading), std::memory_order_relaxed);
}

} // namespace Mvn
