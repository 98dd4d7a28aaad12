/*
 * Maps "Value" to a list of numbers. derive() turns the settings into that list, and outputAt()
 * either picks an entry or blends two neighbours. The voice only stores the parameter and asks
 * outputAt() whenever its output is read. derive() falls back to defaults for unusable settings,
 * so the list it leaves has at least two entries.
 */
#include "engine/modulators/routing/MvnDiscreteValueMapper.h"

#include "dsp/maths/Shapers.h"
#include "engine/base/json/Parser.h"
#include "engine/modulators/routing/ValueVoice.h"

namespace Mvn {

struct MvnDiscreteValueMapper::Options {
    static constexpr std::int64_t kDefaultDivisor = 4;
    static constexpr const char* kDefaultMapping = "[ 1, 2, 3, 4 ]";

    std::int64_t divisor = kDefaultDivisor;
    /// The text of a JSON array of two or more integers.
    std::string mapping = kDefaultMapping;
    bool interpolate = false;
    std::vector<float> values;

    void describe(SettingsTable& table) {
        table.add("nsteps", divisor);
        table.add("mapping", mapping);
        table.add("interpolate", interpolate);
    }

    void derive() {
        if (divisor == 0)
            divisor = kDefaultDivisor;
        mvnjson::array entries = mvnjson::parseOrNull(mapping).asArray();
        // One entry that is no integer rejects the whole list, as does a list of fewer than two.
        // The text itself is replaced, so the setting agrees with the values in use, and blending
        // is switched off with it.
        if (entries.size() < 2 || !std::ranges::all_of(entries, &mvnjson::value::isInteger)) {
            interpolate = false;
            mapping = kDefaultMapping;
            entries = mvnjson::parseOrNull(mapping).asArray();
        }
        // derive() would otherwise append to the values of an earlier run. The defaults give 0.25,
        // 0.5, 0.75 and 1.
        values.clear();
        for (const mvnjson::value& entry : entries)
            values.push_back(entry.asFloat() / static_cast<float>(divisor));
    }
};

MvnDiscreteValueMapper::MvnDiscreteValueMapper(const ModuleContext& context)
    : MvnModulator(context), options(addSettings<Options>()) {
    addParameters<kFirstModulatorParameter, kParameterCount>({{.name = "Value"}});
}

float MvnDiscreteValueMapper::outputAt(int, float value) const {
    using namespace Fendrel::Dsp;
    const std::vector<float>& values = options.values;
    if (!options.interpolate)
        return choiceEntry(values, value);
    // With the default list, value 0.5 is position 1.5, halfway between 0.5 and 0.75, which gives
    // 0.625. At value 1 the upper neighbour would lie past the end, so both entries are fetched
    // with clamping.
    const float position = value * static_cast<float>(values.size() - 1);
    const int index = clampedIndex(position, values.size());
    return blend(clampedEntry(values, index), clampedEntry(values, index + 1), position - static_cast<float>(index));
}

std::unique_ptr<Fendrel::IVoiceManager> MvnDiscreteValueMapper::createVoiceManager() {
    return makeVoices<ValueVoice<MvnDiscreteValueMapper>>(*this);
}

} // namespace Mvn
