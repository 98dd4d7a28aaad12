#pragma once

// The base of the effects that listen to one channel or to both, and publish one reading for modulators. Of several
// voices, the one that is rendered last has the word. Threads are as for `MvnPlugin`.

#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/core/MvnQmodSource.h"

namespace Mvn {

class AnalyserEffect : public MvnEffect, public MvnQmodSource {
protected:
    /// In the order of "sourceSelection". Any other number selects nothing.
    enum class Source { Left, Right, Both, None };

    AnalyserEffect(const ModuleContext& context, const char* outputName)
        : MvnEffect(context), MvnQmodSource({outputName}) {}

    Source getSource() const {
        const bool exists = input.selection >= 0 && input.selection < static_cast<std::int64_t>(Source::None);
        return exists ? static_cast<Source>(input.selection) : Source::None;
    }

    /// The two channels that are listened to. A single one stands for both.
    std::array<const float*, 2> selectChannels(float** inputs) const {
        return {inputs[getSource() == Source::Right ? 1 : 0], inputs[getSource() == Source::Left ? 0 : 1]};
    }

    void publish(float reading) { setQmodValue(0, reading); }

private:
    struct InputOptions {
        std::int64_t selection = 0;

        void describe(SettingsTable& table) { table.add("sourceSelection", selection); }
    };

    const InputOptions& input = addSettings<InputOptions>();
};

} // namespace Mvn
