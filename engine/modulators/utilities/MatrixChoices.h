#pragma once

// The sources and targets that the content offers to the slots of a modulation matrix. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Mvn {

class InstrumentBase;
class MvnModulator;
class MvnPlugin;

class MatrixChoices {
public:
    struct Source {
        MvnModulator* modulator = nullptr;
        int output = 0;
    };

    struct Target {
        MvnPlugin* module = nullptr;
        int parameter = 0;
    };

    /// Reads "modulationMatrixConfig.json" of the main content. Without a sound one, "None" is the only choice.
    explicit MatrixChoices(InstrumentBase& owner);

    // The choices are "None" and then the entries, spread over 0..1. An entry that names nothing gives a null module.

    Source sourceAt(float value) const;
    Target targetAt(float value) const;
    std::string sourceText(float value) const;
    std::string targetText(float value) const;

private:
    struct Entry {
        std::string uid;
        /// An output or a parameter.
        std::int64_t index = 0;
    };

    InstrumentBase& instrument;
    /// Both begin with the entry for "None", whose empty uid no module has.
    std::vector<Entry> sources{Entry{}};
    std::vector<Entry> targets{Entry{}};
};

} // namespace Mvn
