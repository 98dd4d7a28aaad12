/*
 * Stores eight inputs in the cells of a grid and recalls them as a blend of the cells around "X"
 * and "Y". A change of position marks the voice for a morph, which the next tick carries out by
 * writing the result to the module's own input parameters. The outputs are read from those same
 * parameters. Switching "Snapshot" to 1 copies the voice's inputs into the nearest cell. Loading
 * needs its own order of steps, so that loaded inputs are not morphed away and a loaded "Snapshot"
 * does not store.
 */
#include "engine/modulators/macros/MvnSnapshotModulator.h"

#include "dsp/maths/Shapers.h"
#include "engine/modulators/common/ValueText.h"

namespace Mvn {
namespace {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::clampedIndex;
using Fendrel::Dsp::clampUnit;

constexpr int kMostColumns = 16;
constexpr int kMostRows = 4;
/// For how long after a load "X" and "Y" leave the loaded inputs alone.
constexpr int kHoldOffTicks = 16;

/// A position between two columns, or two rows.
struct Between {
    // A value of 0.5 over 4 columns gives position 1.5: lower 1, upper 2, fraction 0.5. At 1 the
    // upper index is held on the last column, and with a single column both are 0.
    Between(float value, std::int64_t count) {
        const float position = value * static_cast<float>(count - 1);
        lower = clampedIndex(position, count);
        upper = clampedIndex(lower + 1, count);
        fraction = position - static_cast<float>(lower);
    }

    int lower = 0;
    int upper = 0;
    float fraction = 0.0f;
};

bool isValue(int index) {
    return index >= 0 && index < MvnSnapshotModulator::kNumValues;
}

// Uses the same rounding as store, so the text names the cell that a snapshot would go to, counted
// from 1.
std::string cellText(float value, std::int64_t count) {
    return std::to_string(nearestEvenIndex(value, count) + 1);
}

} // namespace

struct MvnSnapshotModulator::Options {
    /// Row after row. The audio thread may store a snapshot while a state is written.
    std::array<Fendrel::Relaxed<float>, kMostRows * kMostColumns * kNumValues> grid;
    // The part of the grid in use. Cells outside it keep their values and are saved as well.
    std::int64_t numColumns = 2;
    std::int64_t numRows = 2;
    bool keepsLoadedInputs = false;
    std::array<ValueText, kNumValues> texts;

    void describe(SettingsTable& table) {
        table.add("gridWidth", numColumns, 1, kMostColumns);
        table.add("gridHeight", numRows, 1, kMostRows);
        for (int index = 0; index < kNumValues; ++index)
            texts[index].describe(table, index);
    }

    void afterRead(const mvnjson::value& state) {
        // A state without this key turns the option on, although a new module starts with it off.
        keepsLoadedInputs = state.getBool("ignoreXYAfterSettingsState", true);
        const mvnjson::value& stored = state.get("grid");
        for (std::size_t index = 0; index < grid.size(); ++index)
            grid[index] = stored.at(index).asFloat();
    }

    void afterWrite(mvnjson::value& state) const {
        state["ignoreXYAfterSettingsState"] = keepsLoadedInputs;
        mvnjson::array stored;
        for (const float value : grid)
            stored.emplace_back(value);
        state["grid"] = std::move(stored);
    }

    void derive() {
        for (ValueText& text : texts)
            text.derive();
    }

    // The stride is the largest width, not the present one, so a change of width leaves stored
    // cells in place. Column 2, row 1, value 3 is entry (16 + 2) * 8 + 3 = 147.
    Fendrel::Relaxed<float>& at(int column, int row, int value) {
        return grid[(row * kMostColumns + column) * kNumValues + value];
    }
};

class MvnSnapshotModulator::Voice final : public VoiceOf<MvnSnapshotModulator, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override {
        // Cleared before the base start, so that a request made during it survives until the first
        // tick.
        needsMorph = false;
        // While this is set, a "Snapshot" that is already on is not taken for a press, and the
        // grid is left alone.
        isStarting = true;
        ModulatorVoice::start();
        isStarting = false;
    }

    /// Handing the values over again would store and morph.
    void setSampleRate(float) override {}
    void reservedVoiceHook20() override { needsMorph = true; }

    void resetVoice() override {
        ModulatorVoice::resetVoice();
        if (getModule().options.keepsLoadedInputs) {
            // Drops a morph that is already waiting; the hold-off alone would stop just the new
            // requests from "X" and "Y".
            needsMorph = false;
            holdOffTicks = kHoldOffTicks;
        }
    }

    /// Takes the module's "Snapshot" ahead of the tick, so that it does not arrive as a change.
    void adoptSnapshotSwitch() { getBaseValues()[kSnapshot] = clampUnit(getOwnerParameter(kSnapshot)); }

    void handleParameterChange(int index, float value) override {
        // A move during the hold-off is dropped, not postponed: the inputs stay until something
        // asks for a morph again.
        if ((index == kX || index == kY) && holdOffTicks == 0)
            needsMorph = true;
        else if (index == kSnapshot && value == 1.0f && !isStarting)
            store();
    }

    void sourceHook() override {
        // Counts down even when nothing is to be morphed. A morph requested by a snapshot or by
        // the hook still runs during the hold-off.
        if (holdOffTicks > 0)
            --holdOffTicks;
        // The request is cleared as it is taken, so several changes between two ticks cost one
        // morph. A request from a snapshot or from the hook is met during the hold-off too.
        if (std::exchange(needsMorph, false))
            morph();
    }

    // Reads the module's parameter rather than the voice's, since that is where morph writes.
    float getOutputValue(int index) const override {
        return isValue(index) ? clampUnit(getOwnerParameter(kFirstInput + index)) : 0.0f;
    }

private:
    void store() {
        Options& options = getModule().options;
        const int column = nearestEvenIndex(getVoiceParameter(kX), options.numColumns);
        const int row = nearestEvenIndex(getVoiceParameter(kY), options.numRows);
        for (int index = 0; index < kNumValues; ++index)
            options.at(column, row, index) = getVoiceParameter(kFirstInput + index);
        // The position may lie between cells, so the inputs can move after storing. With two
        // columns and "X" at 0.4, column 0 is stored, and the morph then mixes 0.6 of it with 0.4
        // of column 1.
        needsMorph = true;
    }

    void morph() {
        Options& options = getModule().options;
        const Between columns(getVoiceParameter(kX), options.numColumns);
        const Between rows(getVoiceParameter(kY), options.numRows);
        for (int index = 0; index < kNumValues; ++index) {
            const auto alongRow = [&](int row) {
                return blend<float>(options.at(columns.lower, row, index), options.at(columns.upper, row, index),
                                    columns.fraction);
            };
            // Blends along both rows first and then between them. If the lower row gives 0.25, the
            // upper row 1 and the row fraction is 0.5, the input becomes 0.625.
            const float value = blend(alongRow(rows.lower), alongRow(rows.upper), rows.fraction);
            getModule().setParameter(kFirstInput + index, clampUnit(value));
        }
    }

    bool needsMorph = true;
    bool isStarting = false;
    int holdOffTicks = 0;
};

MvnSnapshotModulator::MvnSnapshotModulator(const ModuleContext& context)
    : MvnModulator(context), options(addSettings<Options>()) {
    addParameters<kX, kFirstInput>({
        {.name = "X", .text = [this](float value) { return cellText(value, options.numColumns); }},
        {.name = "Y", .text = [this](float value) { return cellText(value, options.numRows); }},
        {.name = "Snapshot", .text = onOffText},
        {.name = "Select X"},
        {.name = "Select Y"},
    });
    // Added right after the named parameters and in order, because the code finds input n at
    // kFirstInput + n.
    for (int input = 0; input < kNumValues; ++input) {
        addParameters({{.name = "Input" + std::to_string(input + 1),
                        .text = [this, input](float value) { return inputText(input, value); }}});
    }
}

void MvnSnapshotModulator::setParameter(int index, float value) {
    MvnModulator::setParameter(index, value);
    // A list that is being restored carries its own "X" and "Y", which the copies would overwrite.
    if ((index == kSelectX || index == kSelectY) && !isRestoringState())
        MvnModulator::setParameter(index == kSelectX ? kX : kY, value);
}

void MvnSnapshotModulator::setParameters(const mvnjson::array& values, const mvnjson::value& state) {
    // Must stay alive through the base call, which sets the values that setParameter has to leave
    // uncopied.
    const RestoreScope restoring(*this);
    MvnModulator::setParameters(values, state);
    // Comes after the base call, as it copies the "Snapshot" that was just loaded.
    forEachVoice<Voice>([](Voice& voice) { voice.adoptSnapshotSwitch(); });
}

void MvnSnapshotModulator::afterStateRestored(int pass) {
    MvnModulator::afterStateRestored(pass);
    if (pass == 1) // The voices that pass 0 built have missed the reset which follows a program.
        resetVoices();
}

std::string MvnSnapshotModulator::getDefaultOutputName(int output) const {
    return isValue(output) ? numberedOutputName(output) : std::string();
}

std::unique_ptr<Fendrel::IVoiceManager> MvnSnapshotModulator::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// Tries the link, then the module, then the labels, and takes the first answer; a percentage is
// the last resort.
std::string MvnSnapshotModulator::inputText(int input, float value) const {
    const ValueText& choice = options.texts[input];
    auto text = choice.ofLink(*this, input, value);
    if (!text)
        text = choice.ofModule(*this, value);
    if (!text)
        text = choice.ofLabels(value);
    return text ? *text : percentText(kFirstInput + input, value);
}

} // namespace Mvn
