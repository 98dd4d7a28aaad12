/*
 * Turns a filter's impulse response into a curve of levels for the editor. The provider asks its
 * filter for the curve when notified of a change and keeps the result, so reading a point costs no
 * computation. The filter must outlive the provider, which holds only a reference.
 */
#include "engine/filters/common/MvnFilter.h"

#include "dsp/maths/Denormals.h"
#include "dsp/spectral/MagnitudeResponse.h"
#include "engine/base/music/TuningScale.h"

#include <array>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr std::size_t kCurvePoints = 256;
// The axis is linear in notes, so position 0.5 is note 64.
constexpr float kLastCurveNote = 128.0f;

} // namespace

class MvnFilter::ResponseProvider final : public Fendrel::SampleProvider {
public:
    explicit ResponseProvider(const MvnFilter& shownFilter) : filter(shownFilter) {}

    std::uint64_t getNumSamples() const override { return curveDb.size(); }
    // An index past the end reads as 0, and so does every point before the first notifyChanged().
    float getSample(std::uint64_t index) const override { return index < curveDb.size() ? curveDb[index] : 0.0f; }

    void notifyChanged() override {
        const ScopedFlushToZero flushing; // Most responses die away long before their end.
        filter.computeResponseCurve(curveDb);
    }

private:
    const MvnFilter& filter;
    std::array<float, kCurvePoints> curveDb{};
};

void MvnFilter::setSampleRate(float sampleRate) {
    MvnEffect::setSampleRate(sampleRate);
    // A filter's response depends on the sample rate as well as on its parameters, so a new rate
    // must count as a change.
    incrementChangeCounter();
}

std::string MvnFilter::getWaveformName(int) const {
    return getProgramName();
}

void MvnFilter::addFilterParameters(std::initializer_list<ParameterInfo> rows) {
    // Taken before the rows are appended, so that only the new ones are registered as shaping the
    // curve.
    const int first = getNumParameters();
    addParameters(rows);
    for (int index = first; index < getNumParameters(); ++index)
        addCurveParameters({index});
}

void MvnFilter::computeResponseCurve(std::span<float> curveDb) const {
    std::vector<float> impulse(kResponseFftSize / 2);
    computeImpulseResponse(impulse);
    computeMagnitudeResponse(impulse, curveDb, getSampleRate(), [](float position) {
        return Fendrel::defaultTuningScale().getFrequency(position * kLastCurveNote);
    });
}

std::unique_ptr<Fendrel::SampleProvider> MvnFilter::createCurve(int, int) const {
    return std::make_unique<ResponseProvider>(*this);
}

} // namespace Mvn
