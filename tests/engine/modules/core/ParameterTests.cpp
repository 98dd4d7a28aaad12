/*
 * Drives a probe module through a rig and checks what becomes of its parameters between the setter
 * and the voice. A test sets values, renders silence until a control tick has passed, then reads
 * the probe's log, which each reading empties. The other tests ask for texts, pan gains, tempo
 * conversions, file names and Qmod readings without rendering.
 */
#include "engine/base/modulation/ModulationLinksModel.h"
#include "tests/engine/modules/core/Probe.h"

#include <cmath>

namespace {

using namespace Testing;
using Mvn::MvnPlugin;
using testing::ElementsAre;
using testing::IsEmpty;

/// A source that scales one parameter of a target.
struct Scaler : Fendrel::ModulationSource {
    // The base takes the instrument's pool, and links is built before the body runs, so the body
    // can add link 0, aim it at the parameter and then create it.
    Scaler(ProbeRig& rig, Fendrel::ModulationTarget& target, int parameter)
        : ModulationSource(rig.instrument.getLinkPool()) {
        links.setLinkTargetParameter(links.addLink(), parameter);
        Fendrel::ModulationLink::create(*this, target, links, 0);
    }
    float getOutputValue(int) const override { return value; }

    Fendrel::ModulationLinksModel links;
    float value = 0.25f;
};

TEST(ModuleParameters, ComeFromTheTable) {
    const ProbeRig rig;
    std::vector<std::string> names;
    std::vector<float> values;
    std::vector<int> steps;
    for (int index = 0; index < rig->getNumParameters(); ++index) {
        names.push_back(rig->getParameterName(index));
        values.push_back(rig.get(index));
        steps.push_back(rig->getParameterNumSteps(index));
    }
    EXPECT_THAT(names, ElementsAre("Bypass", "Tempo sync", "Contextual", "Dry/Wet", "unused", "Offset", "Shape"));
    EXPECT_THAT(values, ElementsAre(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.25f, 0.0f));
    EXPECT_THAT(steps, ElementsAre(2, 2, 0, 0, 0, 0, 1));

    // Bypass runs backwards: high means not bypassed, and 0.5 already reads as high. Tempo sync at
    // 0.5 is still off.
    EXPECT_EQ(rig.text("Bypass", 0.5f), "OFF");
    EXPECT_EQ(rig.text("Bypass", 0.3f), "ON");
    EXPECT_EQ(rig.text("Tempo sync", 0.5f), "OFF");
    // The percentage is cut, not rounded, as 25.6 gives 25.
    EXPECT_EQ(rig.text("Offset", 0.256f), "25 %");
    // Three choices leave two gaps: 0.3 * 2 = 0.6, nearest to choice 1, "B". A value beyond the
    // range takes the last choice.
    EXPECT_EQ(rig.text("Shape", 0.3f), "B");
    EXPECT_EQ(rig.text("Shape", 7.0f), "C");
    // Text is read in the displayed range of -10 to 10: (5 + 10) / 20 = 0.75.
    EXPECT_EQ(rig->valueFromText(Probe::kOffset, "5"), 0.75f);
}

TEST(ModuleParameters, ReachTheVoiceOncePerTickAndInRange) {
    ProbeRig rig;
    rig->setParameter(Probe::kShape, 4.0f);
    rig->setParameter(Probe::kOffset, 0.1f);
    rig->setParameter(Probe::kOffset, 0.75f);
    rig->setParameter(Probe::kDryWet, 1.0f); // unchanged
    // A tick is 128 frames long, so 127 must deliver nothing. The next frame brings the last value
    // of each changed parameter, in index order and not in the order of the calls.
    rig.processSilence(127);
    EXPECT_THAT(rig.takeLog(), IsEmpty());
    rig.processSilence(1);
    EXPECT_THAT(rig.takeLog(), ElementsAre("5=0.75", "6=1"));
    // The voice got 1, but the stored value keeps the 4 that was set.
    EXPECT_EQ(rig.get("Shape"), 4.0f);
}

TEST(ModuleParameters, AModulatedOneIsLeftToItsLinks) {
    ProbeRig rig;
    const Scaler scaler(rig, rig.voice(), Probe::kOffset);
    rig.tick();
    rig.takeLog();

    rig->setParameter(Probe::kOffset, 0.8f);
    rig.tick();
    // The base value times the source: 0.8 * 0.25 = 0.2, with no entry for the raw 0.8.
    EXPECT_THAT(rig.takeLog(), ElementsAre("5=0.2"));
    EXPECT_FLOAT_EQ(rig->getModulatedParameter(Probe::kOffset), 0.2f);
}

TEST(ModuleBypass, SwitchesAtOnceAndTellsTheVoicesOnTheAudioThread) {
    ProbeRig rig;
    rig->setParameter(MvnPlugin::kBypass, 0.3f);
    EXPECT_TRUE(rig->isBypassed());
    EXPECT_EQ(rig.get("Bypass"), 0.0f);
    EXPECT_EQ(rig->getModulatedParameter(MvnPlugin::kBypass), 0.0f);
    EXPECT_THAT(rig.takeLog(), IsEmpty());
    rig.tick();
    EXPECT_THAT(rig.takeLog(), ElementsAre("bypassed 1", "0=0"));

    // NaN ends as 1, not bypassed. One frame is enough for the voice to hear of it, while the
    // parameter value itself waits for the tick.
    rig->setParameter(MvnPlugin::kBypass, std::nanf(""));
    EXPECT_EQ(rig.get("Bypass"), 1.0f);
    EXPECT_EQ(rig.nextOutput(), 0.25f);
    EXPECT_THAT(rig.takeLog(), ElementsAre("bypassed 0"));
}

TEST(ModuleBypass, FollowsALinkInBothDirections) {
    ProbeRig rig;
    EXPECT_EQ(rig->getBypassModulationProcessor(Probe::kOffset), nullptr);
    Scaler scaler(rig, *rig->getBypassModulationProcessor(MvnPlugin::kBypass), MvnPlugin::kBypass);
    rig.tick();
    // The base value 1 times 0.25 falls below one half, which means bypassed; a source of 1 lifts
    // it again.
    EXPECT_TRUE(rig->isBypassed());
    scaler.value = 1.0f;
    rig.tick();
    EXPECT_FALSE(rig->isBypassed());
}

TEST(ModuleTempo, ReachesTheVoicesOnlyWhileSynced) {
    ProbeRig rig;
    rig.setTempo(90.0f);
    rig.tick();
    rig.set("Tempo sync", 0.9f);
    rig.set("Tempo sync", 1.0f);
    rig.tick();
    // Both 0.9 and 1 count as on, so "sync 1" comes once. The 90 BPM set before is not passed on.
    EXPECT_THAT(rig.takeLog(), ElementsAre("sync 1", "1=0.9", "1=1"));

    rig.setTempo(140.0f);
    rig.project.shell.clearTempoChanged(); // as after a tick that this module missed
    rig.tick(2);
    // The flag was cleared before the tick, so the change must be found without it, and two ticks
    // report it once.
    EXPECT_THAT(rig.takeLog(), ElementsAre("tempo 140"));
}

TEST(ModuleLaws, FollowTheProduct) {
    const ProbeRig rig({}, {.description = R"({"midiNoteDisplayOffset": -1, "panCenterGainCompensation": 2.0,
                                               "linearPanCenterGainCompensation": 4.0, "modulatorsRate": 0})"});
    // 61 / 12 is octave 5, and the offset of -1 makes it 4.
    EXPECT_EQ(rig->noteNumberText(61), "C#4");
    EXPECT_EQ(rig->getControlRate(), 128);
    EXPECT_NEAR(rig->computePanGains(0.5f).left, 2.0f * 0.70741f, 1e-4f);
    EXPECT_NEAR(rig->computePanGains(1.0f).right, 2.0f, 1e-6f);
    // The linear law gives 4 * (1 - 0.25) = 3.
    EXPECT_EQ(rig->computeLinearPanGains(0.25f).left, 3.0f);

    const float quarterBeat = rig->tempoSyncedValueOfText("1/4");
    EXPECT_EQ(rig->tempoSyncedText(quarterBeat), "1/4");
    // At 120 BPM a beat lasts 0.5 s, so a quarter of it takes 0.125 s, or 8 per second.
    EXPECT_FLOAT_EQ(rig->tempoSyncedTime(quarterBeat), 0.125f);
    EXPECT_FLOAT_EQ(rig->tempoSyncedRate(quarterBeat), 8.0f);
}

TEST(ParameterTexts, NameMultipliersAndFiles) {
    EXPECT_EQ(Mvn::rateMultiplierText(0.5f), "x1");
    // 0.125 below the middle halves the rate. The time multiplier takes -5 as 0, the far end.
    EXPECT_EQ(Mvn::rateMultiplier(0.375f), 0.5f);
    EXPECT_EQ(Mvn::timeMultiplier(-5.0f), 16.0f);

    // A leading number with a dash goes from each part, and the extension from the last. "A-B",
    // "v1.2" and "808" have no such prefix and stay.
    EXPECT_EQ(Mvn::fileDisplayName("Impulses/01-Halls/3-Big Hall.wav"), "Impulses/Halls/Big Hall");
    EXPECT_EQ(Mvn::fileDisplayName("v1.2\\A-B\\808"), "v1.2/A-B/808");
}

TEST(QmodSource, HoldsReadingsInRange) {
    const ProbeRig rig;
    auto& source = rig.as<Mvn::MvnQmodSource>();
    EXPECT_EQ(source.getQmodValue(0), 0.0f);
    source.setQmodValue(0, 3.0f);
    // There is one reading, so index 1 is ignored on writing and gives zero and no name on
    // reading.
    source.setQmodValue(1, 0.5f);
    EXPECT_EQ(source.getQmodValue(0), 1.0f);
    EXPECT_EQ(source.getQmodName(0), "Level");
    EXPECT_EQ(source.getQmodValue(1), 0.0f);
    EXPECT_EQ(source.getQmodName(1), "");
}

} // namespace
