/*
 * Turns a scale definition into a table of 128 frequencies and answers lookups from that table.
 * Each change fills a candidate definition, and `adopt` puts it in place only when it is valid.
 * `rebuild` then computes the table along with the ratio and the length of the period, which is
 * all that the lookups read. Inside the table they interpolate; outside it they shift the input by
 * whole periods into the table, look it up there and undo the shift on the result.
 */
#include "engine/base/music/TuningScale.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/text/Numbers.h"
#include "platform/os/Files.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Fendrel {
namespace {

// Table entries are clamped to these two bounds, so none is 0 and the divisions and logarithms in
// the lookups stay defined.
constexpr float kLowestHz = 0.0001f;
constexpr float kHighestHz = 22050.0f;
constexpr float kNoteOfSilence = -512.0f;
constexpr double kLargestFloat = std::numeric_limits<float>::max();
// The unison and the period count too, so a scale has at least two steps.
constexpr std::size_t kFewestRatios = 3;

/// States write numbers with eight decimals. From 1/8 up, floats lie more than 1e-8 apart, so the written text of each
/// reads back as the very same float; below, a state would move or lose the number. So scales keep above it.
constexpr float kSmallestStored = 0.125f;

bool isStorable(float x) {
    return std::isfinite(x) && x >= kSmallestStored;
}

// Clamps first, because converting a double beyond the range of float is undefined.
float toFiniteFloat(double x) {
    return static_cast<float>(Dsp::clampTo(x, -kLargestFloat, kLargestFloat));
}

/// Takes the first line off `text` and gives it without its ending.
std::string_view takeLine(std::string_view& text) {
    std::string_view line = text.substr(0, text.find('\n'));
    // The extra 1 takes the newline along. The last line may have none, and the minimum then keeps
    // the prefix within the text.
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

/// Cents when there is a point, else a fraction or a whole number.
std::optional<float> parsePitch(std::string_view line) {
    if (line.find('.') != std::string_view::npos) {
        // 1200.0 gives 2 and 700.0 about 1.498. Negative cents pass here and give a ratio below 1;
        // the limits are checked in `isValid`.
        const std::optional<float> cents = parseFloat(line);
        return cents ? std::optional(std::exp2(*cents / 1200.0f)) : std::nullopt;
    }
    // The numerator is read from the whole line, up to the slash: 3/2 gives 3 and 2, so 1.5, and a
    // plain 2 is divided by 1. A part that cannot be read becomes 0 and is refused together with
    // zero and negative numbers.
    const std::size_t slash = line.find('/');
    const int numerator = parseInt(line).value_or(0);
    const int denominator = slash == std::string_view::npos ? 1 : parseInt(line.substr(slash + 1)).value_or(0);
    if (numerator < 1 || denominator < 1)
        return std::nullopt;
    return static_cast<float>(static_cast<double>(numerator) / denominator);
}

struct ScaleFile {
    std::string description;
    // The file does not list the unison, so it is here from the start and pitches are appended
    // behind it.
    std::vector<float> ratios{1.0f};
};

std::optional<ScaleFile> parseScaleFile(std::string_view text) {
    ScaleFile file;
    int numPitches = 0;
    while (!text.empty()) {
        const std::string_view line = takeLine(text);
        if (line.starts_with('!'))
            continue;

        // What is filled so far decides how a line is read: first the description, then the number
        // of pitches, then one pitch per line.
        if (file.description.empty()) {
            file.description = line;
        } else if (numPitches == 0) {
            numPitches = parseInt(line).value_or(-1);
            if (numPitches < 0)
                return std::nullopt;
        } else if (const std::optional<float> ratio = parsePitch(line)) {
            file.ratios.push_back(*ratio);
        } else {
            return std::nullopt;
        }
    }
    // The unison did not come from the file and is not counted: 12 announced pitches need 13
    // ratios.
    if (file.ratios.size() - 1 != static_cast<std::size_t>(numPitches))
        return std::nullopt;
    return file;
}

// Built as the library loads, so that the audio thread is never the first to ask.
[[maybe_unused]] const TuningScale& builtAtStartUp = defaultTuningScale();

} // namespace

const TuningScale& defaultTuningScale() {
    // A local static is built at the first call, so an initialiser in another source file that
    // runs earlier still gets a finished scale.
    static const TuningScale scale;
    return scale;
}

bool TuningScale::Definition::isValid() const {
    // The size is tested before `back`, which an empty list does not have. A period above 1 has a
    // logarithm above 0, by which `getNoteForFrequency` divides.
    return isStorable(baseFrequency) && ratios.size() >= kFewestRatios && std::ranges::all_of(ratios, isStorable) &&
           ratios.back() > 1.0f;
}

void TuningScale::setDefault() {
    constexpr int kSemitones = 12;
    // Starts from a fresh definition, not from the current one, so the base note and frequency
    // return to their defaults as well.
    Definition equal{.name = "Equal Temperament", .description = "A440", .ratios = {}};
    for (int step = 0; step <= kSemitones; ++step)
        equal.ratios.push_back(static_cast<float>(std::exp2(static_cast<double>(step) / kSemitones)));
    adopt(std::move(equal), true);
}

bool TuningScale::setBase(int note, float hz) {
    Definition candidate = definition;
    // The note is not checked: `rebuild` copes with one far outside the table.
    candidate.baseNote = note;
    candidate.baseFrequency = hz;
    return adopt(std::move(candidate), true);
}

bool TuningScale::loadScaleFile(const std::string& path, bool rebuildNow) {
    const std::optional<std::string> text = readWholeFile(path);
    std::optional<ScaleFile> file = text ? parseScaleFile(*text) : std::nullopt;
    if (!file)
        return false;

    // Only the name, the description and the ratios come from the file; the base note and
    // frequency stay.
    Definition candidate = definition;
    candidate.name = toUtf8(toPath(path).filename());
    candidate.description = std::move(file->description);
    candidate.ratios = std::move(file->ratios);
    // A scale of one step would be refused when its state is read back. Two of its periods give the same notes.
    if (candidate.ratios.size() < kFewestRatios)
        candidate.ratios.push_back(candidate.ratios.back() * candidate.ratios.back());
    // A file with the single pitch 2/1 arrives here as 1, 2, 4: two steps to a period of 4, still
    // a doubling per note. A file without pitches arrives as 1, 1 and is refused as too short.
    return adopt(std::move(candidate), rebuildNow);
}

bool TuningScale::adopt(Definition candidate, bool rebuildNow) {
    if (!candidate.isValid())
        return false;
    definition = std::move(candidate);
    // Without the rebuild the getters and `getState` already show the new definition while lookups
    // still answer from the old table.
    if (rebuildNow)
        rebuild();
    return true;
}

void TuningScale::rebuild() {
    const auto steps = std::ssize(definition.ratios) - 1;
    const double period = definition.ratios.back();
    // Copies for the lookups, which must not touch the vector of ratios while the GUI thread
    // replaces it.
    periodRatio = definition.ratios.back();
    periodNotes = static_cast<int>(steps);

    for (int note = 0; note <= kLastNote; ++note) {
        // In 64 bits, since the difference to an extreme base note would overflow an int.
        const std::int64_t distance = std::int64_t{note} - definition.baseNote;
        // The remainder of a negative number is negative in C++, hence the second step. With 12
        // steps and base note 69, note 60 has distance -9, step 3 and period -1: half of 440 Hz
        // times the ratio of step 3, about 261.6 Hz.
        const std::int64_t step = (distance % steps + steps) % steps;
        const std::int64_t periods = (distance - step) / steps;
        const double hz =
            std::pow(period, static_cast<double>(periods)) * definition.baseFrequency * definition.ratios[step];
        frequencies[note] = static_cast<float>(Dsp::clampTo<double>(hz, kLowestHz, kHighestHz));
    }
}

float TuningScale::getFrequency(float note) const {
    // Written as a negation so that NaN goes to the table as well.
    if (!(note < 0.0f || note > kLastNote))
        return frequencyInTable(note);

    const double steps = periodNotes;
    // The fewest periods that bring the note back over the end it passed. With 12 steps, note 130
    // gives 1 and folds to 118, whose frequency is then doubled; note -1 gives -1 and folds to 11,
    // whose frequency is halved.
    const double periods = note < 0.0f ? std::floor(note / steps) : std::ceil((note - kLastNote) / steps);
    const double folded = note - periods * steps;
    // A period longer than the table can jump over it.
    if (!(folded >= 0.0 && folded <= kLastNote))
        return frequencyInTable(note);
    return toFiniteFloat(frequencyInTable(static_cast<float>(folded)) * std::pow(double{periodRatio}, periods));
}

float TuningScale::getNoteForFrequency(float hz) const {
    // NaN fails this comparison too and counts as silence.
    if (!(hz >= kLowestHz))
        return kNoteOfSilence;
    const double lowest = frequencies.front();
    const double highest = frequencies.back();
    if (hz >= lowest && hz <= highest)
        return noteInTable(hz);

    // Infinity becomes the largest float, so that the logarithms stay finite.
    const double finiteHz = toFiniteFloat(hz);
    const double period = periodRatio;
    // The mirror of `getFrequency`. In the default scale 20000 Hz lies above the top entry of
    // about 12544 Hz, so it moves down one period to 10000 Hz, which is note 123.07, and 12 notes
    // are added: 135.07.
    const double periods = hz < lowest ? std::floor(std::log(finiteHz / lowest) / std::log(period))
                                       : std::ceil(std::log(finiteHz / highest) / std::log(period));
    return toFiniteFloat(noteInTable(toFiniteFloat(finiteHz / std::pow(period, periods))) + periods * periodNotes);
}

float TuningScale::getTranspositionRatio(float notes) const {
    if (notes == 0.0f)
        return 1.0f;
    // Negative intervals use the reciprocal instead of a lookup below note 0, so that going up and
    // down by the same number cancels out even when the steps are uneven.
    const double ratio = double{getFrequency(std::abs(notes))} / frequencies.front();
    return toFiniteFloat(notes < 0.0f ? 1.0 / ratio : ratio);
}

/// A note outside the table gives its nearest end, and NaN note 0.
float TuningScale::frequencyInTable(float note) const {
    const float position = Dsp::clampTo<float>(note, 0, kLastNote);
    const int below = static_cast<int>(position);
    const float belowHz = frequencies[below];
    // At note 127 there is no next entry; the minimum picks the same one again and the difference
    // is 0.
    return belowHz + (frequencies[std::min(below + 1, kLastNote)] - belowHz) * (position - static_cast<float>(below));
}

/// A scale need not rise all the way, so the first interval that fits counts, and without one the nearest entry.
float TuningScale::noteInTable(float hz) const {
    for (int note = 0; note < kLastNote; ++note) {
        const float low = frequencies[note];
        const float high = frequencies[note + 1];
        // With the upper end excluded, `high - low` is above 0, so two equal neighbours never
        // cause a division by zero. In a rising table the top entry fits no interval and is found
        // by the search below.
        if (low <= hz && hz < high)
            return static_cast<float>(note) + (hz - low) / (high - low);
    }

    int nearest = kLastNote;
    // Runs downwards with a strict comparison, so of equally near entries the highest note wins.
    for (int note = kLastNote - 1; note >= 0; --note)
        if (std::abs(frequencies[note] - hz) < std::abs(frequencies[nearest] - hz))
            nearest = note;
    return static_cast<float>(nearest);
}

void TuningScale::getState(mvnjson::value& out) {
    out["name"] = definition.name;
    out["description"] = definition.description;
    out["baseNote"] = definition.baseNote;
    out["baseFrequency"] = definition.baseFrequency;
    out["tunings"] = mvnjson::array(definition.ratios.begin(), definition.ratios.end());
}

bool TuningScale::setState(const mvnjson::value& state) {
    if (!state.isObject())
        return false;

    // Starts from the current definition, so a state without "tunings" keeps the ratios.
    Definition candidate = definition;
    state.read("name", candidate.name);
    state.read("description", candidate.description);
    state.read("baseNote", candidate.baseNote);
    state.read("baseFrequency", candidate.baseFrequency);

    if (state.contains("tunings")) {
        const mvnjson::array& tunings = state.getArray("tunings");
        // One element that is no number refuses the whole state. An empty list passes here but
        // fails in `adopt`.
        if (!std::ranges::all_of(tunings, &mvnjson::value::isNumber))
            return false;
        candidate.ratios.clear();
        for (const mvnjson::value& ratio : tunings)
            candidate.ratios.push_back(ratio.asFloat());
    }
    return adopt(std::move(candidate), true);
}

} // namespace Fendrel
