/*
 * Splits the input at one, two or three crossover points, runs each band through its chain and
 * blends the sum with the dry signal. `Layout` ties each band count to its filter, band table,
 * points and setting keys, and the rest is written once against it. Point parameters run from 0 to
 * 1 and become hertz through the ranges in the settings, both for display and for the filters. The
 * voice receives changed points through `handleParameterChange`, while solo and dry/wet are read
 * in each block.
 */
#include "engine/effects/containers/CrossoverEffect.h"

#include "dsp/filters/Crossovers.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/effects/common/EffectParameters.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

struct PointInfo {
    const char* parameterName = nullptr;
    // A position within the range, not a frequency.
    float defaultValue = 0.0f;
    /// The keys of the range are "min" and "max" followed by this.
    const char* rangeName = nullptr;
    ParameterRange defaultRangeHz;
};

// The last string is the key of the band's chain in a saved state. With another key, older states
// would restore the band as empty.
constexpr BandInfo kLowBand{"Low", "_LOW", "low"};
constexpr BandInfo kHighBand{"Hi", "_HI", "hi"};

// Bands and points both go from low to high, because the index of a band is also its place in the
// splitter's output and in the band buffers.
template <int NumBands>
struct Layout;

template <>
struct Layout<2> {
    using Splitter = TwoBandSplitter;
    using Accuracy = TwoBandSplitter::Precision;
    static constexpr const char* kAccuracyKey = "precision";
    static constexpr BandInfo kBands[] = {kLowBand, kHighBand};
    static constexpr PointInfo kPoints[] = {{"Frequency", 0.5f, "Freq", {100.0f, 7000.0f}}};
};

template <>
struct Layout<3> {
    using Splitter = ThreeBandSplitter;
    using Accuracy = bool;
    static constexpr const char* kAccuracyKey = "approximateCutoff";
    static constexpr BandInfo kBands[] = {kLowBand, {"Mid", "_MID", "mid"}, kHighBand};
    // The range name can differ from the parameter name: the keys for "Hi" are "minHigh" and
    // "maxHigh". The default ranges do not overlap, which keeps the low point below the high one
    // wherever the parameters stand.
    static constexpr PointInfo kPoints[] = {{"Low", 0.0f, "Low", {100.0f, 2000.0f}},
                                            {"Hi", 0.0f, "High", {2500.0f, 5000.0f}}};
};

template <>
struct Layout<4> {
    using Splitter = FourBandSplitter;
    using Accuracy = TwoBandSplitter::Precision;
    static constexpr const char* kAccuracyKey = "precision";
    // The keys of the two middle bands begin with a capital, unlike "mid" in the layout for three
    // bands.
    static constexpr BandInfo kBands[] = {kLowBand, {"Mid1", "_MID1", "Mid1"}, {"Mid2", "_MID2", "Mid2"}, kHighBand};
    static constexpr PointInfo kPoints[] = {{"Low", 0.5f, "LowFreq", {20.0f, 500.0f}},
                                            {"Mid", 0.5f, "MidFreq", {700.0f, 3500.0f}},
                                            {"Hi", 0.5f, "HiFreq", {4000.0f, 8000.0f}}};
};

} // namespace

template <int NumBands>
struct CrossoverEffect<NumBands>::Options {
    std::array<ParameterRange, kNumPoints> rangesHz{};
    typename Layout<NumBands>::Accuracy accuracy{};

    // Starts from the layout's ranges, which then stand for whatever the settings leave out.
    Options() { std::ranges::transform(Layout<NumBands>::kPoints, rangesHz.begin(), &PointInfo::defaultRangeHz); }

    void describe(SettingsTable& table) {
        for (std::size_t point = 0; point < rangesHz.size(); ++point)
            describeRange(table, Layout<NumBands>::kPoints[point].rangeName, rangesHz[point]);
        table.add(Layout<NumBands>::kAccuracyKey, accuracy);
    }
};

template <int NumBands>
class CrossoverEffect<NumBands>::Voice final : public BandVoice {
public:
    explicit Voice(CrossoverEffect& owner) : BandVoice(owner), crossover(owner) {}

    void prepare() override {
        BandVoice::prepare();
        // Sets every point once from its present value, since the splitter would otherwise have no
        // cutoff until a parameter moved.
        for (int index = kFirstPoint; index < kSoloedBand; ++index)
            handleParameterChange(index, getVoiceParameter(index));
    }

    void handleParameterChange(int index, float value) override {
        // The solo parameter follows the points directly and is left out here, as `process` reads
        // it.
        if (index >= kFirstPoint && index < kSoloedBand)
            splitter.setPoint(index - kFirstPoint, cutoffRatio(crossover.getCrossoverFrequency(index, value)),
                              crossover.options.accuracy);
    }

    void resetDsp() override { splitter.reset(); }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        split(inputs, offset, count);

        // Choice 0 is "OFF" and becomes -1, and choice 1 becomes band 0. While a band is soloed,
        // the chains of the others do not run and their buffers are silenced for the sum.
        const int soloed = choiceIndex(getVoiceParameter(kSoloedBand), NumBands + 1) - 1;
        for (int band = 0; band < NumBands; ++band) {
            float** const buffers = getBandBuffers(band);
            if (soloed < 0 || soloed == band) {
                runBand(band, count, buffers, 0);
            } else {
                std::fill_n(buffers[0], count, 0.0f);
                std::fill_n(buffers[1], count, 0.0f);
            }
        }

        for (int channel = 0; channel < kNumChannels; ++channel)
            mix(channel, inputs[channel] + offset, outputs[channel] + offset, count);
        return true;
    }

private:
    /// The Linkwitz-Riley filters take the frequency times the sample period, the others the frequency over the rate.
    float cutoffRatio(float hz) const {
        if constexpr (NumBands == 3)
            return hz * (1.0f / getSampleRate());
        else
            return hz / getSampleRate();
    }

    // Band b goes to buffers 2b and 2b + 1, so the third band is in 4 and 5. The working copy is
    // written back after the loop, because the filters' memory has to last into the next block.
    void split(float** inputs, int offset, int count) {
        float** const buffers = getBandBuffers(0);
        auto filters = splitter; // A copy that no buffer can alias stays in registers.
        for (int i = 0; i < count; ++i) {
            const auto frames = filters.split({inputs[0][offset + i], inputs[1][offset + i]});
            for (std::size_t band = 0; band < frames.size(); ++band) {
                buffers[2 * band][i] = frames[band].left();
                buffers[2 * band + 1][i] = frames[band].right();
            }
        }
        splitter = filters;
        // A sample that is not finite would stay in the filters for good.
        if (!splitter.isFinite())
            splitter.reset();
    }

    void mix(int channel, const float* dry, float* out, int count) const {
        const float share = getVoiceParameter(kDryWet);
        // Shifted by the channel, so steps of `kNumChannels` stay on one side: the right channel
        // of the third band is 1 + 2 * 2 = 5.
        float** const buffers = getBandBuffers(0) + channel;
        for (int i = 0; i < count; ++i) {
            float wet = buffers[0][i];
            for (int band = 1; band < NumBands; ++band)
                wet += buffers[kNumChannels * band][i];
            // The dry sample is read before its place is written, so input and output may be the
            // same buffer.
            out[i] = blend(dry[i], wet, share);
        }
    }

    const CrossoverEffect& crossover;
    typename Layout<NumBands>::Splitter splitter;
};

template <int NumBands>
CrossoverEffect<NumBands>::CrossoverEffect(const ModuleContext& context)
    : BandContainer(context, Layout<NumBands>::kBands), options(addSettings<Options>()) {
    for (const PointInfo& point : Layout<NumBands>::kPoints) {
        // The index is taken before the parameter is added, when the number of parameters equals
        // the index it is about to get.
        const auto text = [this, index = getNumParameters()](float value) {
            return Fendrel::formatFrequency(getCrossoverFrequency(index, value));
        };
        addParameters({{.name = point.parameterName, .defaultValue = point.defaultValue, .text = text}});
    }

    // "OFF" has to come first and the bands in table order, because the voice subtracts one from
    // the choice to get the band.
    std::vector<std::string> soloLabels = {"OFF"};
    for (const BandInfo& band : Layout<NumBands>::kBands)
        soloLabels.emplace_back(band.name);
    addParameters<kSoloedBand, kParameterCount>({{.name = "Soloed Band", .text = choiceText(std::move(soloLabels))}});
}

template <int NumBands>
float CrossoverEffect<NumBands>::getCrossoverFrequency(int index, float value) const {
    // The parameter index is made relative to the first point, so `kFirstPoint + 1` uses the
    // second range.
    return valueIn(clampedEntry(options.rangesHz, index - kFirstPoint), value);
}

template <int NumBands>
std::unique_ptr<Fendrel::IVoiceManager> CrossoverEffect<NumBands>::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// The members are defined in this source file, so another band count needs a `Layout`, a line here
// and one in the header.
template class CrossoverEffect<2>;
template class CrossoverEffect<3>;
template class CrossoverEffect<4>;

} // namespace Mvn
