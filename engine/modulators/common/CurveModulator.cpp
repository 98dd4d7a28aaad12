/*
 * Ties the drawn curve to the parameters behind it: setting a registered parameter raises the
 * change counter, and a curve handed out carries the counter's value as its token.
 */
#include "engine/modulators/common/CurveModulator.h"

#include "dsp/maths/Clamp.h"

namespace Mvn {

void CurveModulator::setParameter(int index, float value) {
    MvnModulator::setParameter(index, value);
    if (curveParameters.test(index))
        incrementChangeCounter();
}

std::unique_ptr<Fendrel::SampleProvider> CurveModulator::getWaveformProvider(int, int numPoints, int periods) {
    // A negative count becomes 0, before a curve casts it to an unsigned number.
    auto provider = createCurve(std::max(numPoints, 0), periods);
    provider->setToken(getChangeCounter());
    return provider;
}

void CurveModulator::addCurveParameters(std::initializer_list<int> indices) {
    for (const int index : indices)
        curveParameters.set(index);
}

float CurveModulator::getLimitedParameter(int index) const {
    return Fendrel::Dsp::clampUnit(getParameter(index));
}

} // namespace Mvn
