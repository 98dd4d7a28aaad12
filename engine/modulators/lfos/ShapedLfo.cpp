/*
 * Turns the value of "Shape" into a waveform, a start phase and preview samples for LFOs that
 * repeat a cycle. LfoShapeList holds the offered ids and a start phase for each known shape;
 * ShapedLfo reads it through getShapes for its texts and choices. The voice looks the shape up
 * again on each change of "Shape" and in its hook, then passes it to setShape. ShapedCurve draws
 * the selected shape, scaled by "Min" and "Max".
 */
#include "engine/modulators/lfos/ShapedLfo.h"

#include "dsp/maths/Random.h"
#include "engine/base/json/Parser.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

// The position in kShapes is the shape's id, so the entries must stay in the order of LfoShape.
struct ShapeInfo {
    const char* name;
    float startPhase;
};

/// By id.
constexpr ShapeInfo kShapes[] = {{"Ramp Down", -1.0f}, {"Ramp Up", -1.0f}, {"Triangle", 0.0f}, {"Sine", -0.5f},
                                 {"Square", -1.0f},    {"RND1", -1.0f},    {"RND2", -1.0f}};

// None is tested first because it has no entry in the table.
std::string nameOf(LfoShape shape) {
    return shape == LfoShape::None ? "" : kShapes[static_cast<int>(shape)].name;
}

} // namespace

LfoShapeList::LfoShapeList(LfoShape last) {
    for (int id = 0; id <= static_cast<int>(last); ++id) {
        ids.push_back(id);
        startPhases.push_back(kShapes[id].startPhase);
    }
}

// Phases and ids are read independently. The number of phases stays as the constructor made it,
// since getNumKnownShapes is taken from it.
void LfoShapeList::read(const mvnjson::value& settings) {
    // A list of phases is aligned with the last shape, not with the first.
    const mvnjson::array& stored = settings.getArray("startPhases");
    // Both lists are walked from the back. With seven known shapes and four stored phases, ids 3
    // to 6 are set and 0 to 2 keep theirs; surplus entries at the front of a longer list are
    // ignored.
    auto phase = startPhases.rbegin();
    for (auto entry = stored.rbegin(); entry != stored.rend() && phase != startPhases.rend(); ++entry, ++phase)
        *phase = clampTo(entry->asFloat(*phase), -1.0f, 1.0f);

    if (!settings.hasStringMember("shapes"))
        return;
    ids.clear();
    const mvnjson::value list = mvnjson::parseOrNull(settings.getString("shapes"));
    for (const mvnjson::value& id : list.asArray()) {
        if (id.isInteger())
            ids.push_back(id.asInt64());
    }
}

void LfoShapeList::write(mvnjson::value& settings) const {
    settings["startPhases"] = mvnjson::array(startPhases.begin(), startPhases.end());
    // The ids are stored as JSON text inside a string, which is the form that read parses.
    settings["shapes"] = mvnjson::value(mvnjson::array(ids.begin(), ids.end())).serialize();
}

LfoShape LfoShapeList::shapeOfId(std::int64_t id) const {
    return id >= 0 && id < getNumKnownShapes() ? static_cast<LfoShape>(id) : LfoShape::None;
}

LfoShape LfoShapeList::shapeAt(float value) const {
    return ids.empty() ? LfoShape::None : shapeOfId(choiceEntry(ids, value));
}

float LfoShapeList::startPhaseOf(LfoShape shape) const {
    return shape == LfoShape::None ? NaiveSawOscillator::kCycleStart : startPhases[static_cast<std::size_t>(shape)];
}

ShapedLfo::ShapedLfo(const ModuleContext& context) : CurveModulator(context), rate(addSettings<LfoRate>()) {
    addParameters<kShape, kNumShapedParameters>({
        {.name = "Shape",
         .text = [this](float value) { return nameOf(getShapes().shapeAt(value)); },
         .steps = [this] { return getShapes().getNumChoices(); }},
        {.name = "Min"},
        {.name = "Max", .defaultValue = 1.0f},
        {.name = "Speed",
         .defaultValue = 0.25f,
         .text = [this](float value) { return rate.speedText(*this, value); },
         .steps = [this] { return isTempoSynced() ? getNumTempoDivisions() : 0; }},
        {.name = "Speed x", .defaultValue = 0.5f, .text = rateMultiplierText, .steps = 9},
        {.name = "Random Phase", .text = onOffText, .steps = 2},
        {.name = "Retrigger", .text = onOffText, .steps = 2},
    });
    addCurveParameters({kShape, kMin, kMax});
}

std::string ShapedLfo::getWaveformName(int index) const {
    return nameOf(getShapes().shapeOfId(index));
}

void ShapedLfo::ShapedVoice::handleParameterChange(int index, float value) {
    if (index == kShape)
        updateShape();
    else
        LfoVoice::handleParameterChange(index, value);
}

void ShapedLfo::ShapedVoice::reservedVoiceHook20() {
    LfoVoice::reservedVoiceHook20();
    updateShape();
}

void ShapedLfo::ShapedVoice::updateShape() {
    setShape(getModule().getShapes().shapeAt(getVoiceParameter(kShape)));
}

// With "Random Phase" on, each call draws a new phase, so call it once per start and keep the
// result.
float ShapedLfo::ShapedVoice::takeStartPhase(LfoShape shape) const {
    const ShapedLfo& lfo = getModule();
    return lfo.getParameter(kRandomPhase) != 0.0f ? SharedRandom::bipolar() : lfo.getShapes().startPhaseOf(shape);
}

float ShapedLfo::ShapedCurve::getSample(std::uint64_t index) const {
    if (index >= getNumSamples())
        return 0.0f;
    const float min = lfo.getLimitedParameter(kMin);
    const float max = lfo.getLimitedParameter(kMax);
    // Scales the wave to the range from min to max, then maps 0 to 1 onto -1 to 1. With min 0.25
    // and max 0.75, a wave value of 1 gives 0.75 and then 0.5. A max below min turns the curve
    // upside down.
    return ((max - min) * waveValueAt(static_cast<int>(index)) + min) * 2.0f - 1.0f;
}

LfoShape ShapedLfo::ShapedCurve::getSelectedShape() const {
    return lfo.getShapes().shapeAt(lfo.getParameter(kShape));
}

} // namespace Mvn
