/*
 * Puts a small effect with known behaviour behind the adapter module and checks what passes
 * between the two. Processing goes from the rig through the adapter into the effect's
 * processBlock, which notes the song position of each piece it gets. Tempo, sample rate and idle
 * calls are noted in the same way, and the tests read these notes through a static pointer to the
 * newest effect. One further test compares the library's catalogue with the engine's table of
 * types.
 */
#include "effects-library/framework/SharedTypes.h"
#include "engine/modules/adapter/MvnT7Effect.h"
#include "tests/support/modules/ModuleRig.h"

#include <gmock/gmock.h>

#include <utility>

namespace {

using namespace Testing;
using namespace Nimb::T7M;
using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::Pointwise;

/// Scales its output by "Amount", whatever its input, and notes what its host tells it.
class Witness final : public T7Effect {
public:
    explicit Witness(kvDSP_Parent* owner) : T7Effect(owner, nullptr) {
        static constexpr kvParameterDescriptor kParameters[] = {
            {.id = "Amount", .type = &kvTypePercent, .defaultValue = 0.5f},
            {.id = "Switch", .name = "The Switch", .type = &kvTypeOnOff},
        };
        declareParameters(kParameters, 1);
        latest = this;
    }

    void processBlock(const StereoBlock& block) override {
        // Never reads the input and leaves the right channel alone, so the output has a sensible
        // content only if the adapter has put the input there beforehand.
        for (int i = 0; i < block.frames; ++i)
            block.outLeft[i] *= getParameter(0);
        beats.push_back(beatPosition());
    }
    // Notes the tempo found in the host at the time of the call, not the arguments.
    void hostChanged(int, double) override { tempos.push_back(host->tempo); }
    void prepare() override { rates.push_back(sampleRate); }
    void idle() override { ++idleCalls; }

    // The adapter creates the effect itself, so this is how a test gets hold of it. It names the
    // one constructed last and is usable only as long as that one's rig lives.
    static inline Witness* latest = nullptr;
    std::vector<double> beats;
    std::vector<double> tempos;
    std::vector<float> rates;
    int idleCalls = 0;
};

std::unique_ptr<T7Effect> createWitness(kvDSP_Parent* parent) {
    return std::make_unique<Witness>(parent);
}

/// "@Witness" is listed as reading the song position, "@BlindWitness" as not reading it.
void registerWitness(Mvn::PluginFactory& factory) {
    static constexpr Mvn::MvnPluginInfo kInfo{Mvn::ModuleKind::Effect, "@Witness", "Witness", "", 0x1816};
    static constexpr Mvn::MvnPluginInfo kBlindInfo{Mvn::ModuleKind::Effect, "@BlindWitness", "Witness", "", 0x1016};
    // Static because the factory is given only the address, and modules are created after this
    // function has returned.
    static const CatalogueEntry kEntry{"", "", true, true, createWitness};
    static const CatalogueEntry kBlindEntry{"", "", false, false, createWitness};
    factory.registerType<Mvn::MvnT7Effect>(kInfo, &kEntry);
    factory.registerType<Mvn::MvnT7Effect>(kBlindInfo, &kBlindEntry);
}

// A beat lasts 25600 samples at this rate and tempo and a control period 128, so a block of 256
// reaches the effect in two pieces.
struct LibraryAdapter : testing::Test {
    /// At 120 BPM a control period is 1/200 of a beat.
    ModuleRig rig{registerWitness, "@Witness", {}, {.sampleRate = 51200.0f, .blockFrames = 256}};
    // Has to follow the rig, whose construction sets the pointer.
    Witness& effect = *Witness::latest;
};

TEST(LibraryCatalogue, AgreesWithTheTypeTable) {
    // The two tables are kept separately, so each entry of the catalogue is looked up in the other
    // one.
    for (const CatalogueEntry& entry : effectCatalogue()) {
        const Mvn::MvnPluginInfo& info = Mvn::getPluginInfo(entry.typeId);
        EXPECT_EQ(info.displayName, entry.displayName);
        EXPECT_EQ(info.has(Mvn::ModuleFlag::WantsIdle), entry.wantsIdle) << entry.typeId;
    }
}

TEST_F(LibraryAdapter, OffersAllTheEffectsParametersAfterItsOwn) {
    // Five parameters of the adapter, 0 to 4, and then the effect's two at 5 and 6. Index 7 is the
    // first one out of range.
    EXPECT_EQ(rig->getNumParameters(), 7);
    EXPECT_EQ(rig->getParameterName(3), "Dry/Wet");
    EXPECT_EQ(rig->getParameterName(6), "The Switch");
    EXPECT_EQ(rig->getParameterName(7), "???");
    EXPECT_EQ(rig.get("Amount"), 0.5f);
    EXPECT_EQ(rig->getParameterNumSteps(5), 0);
    EXPECT_EQ(rig->getParameterNumSteps(6), 2);
    EXPECT_EQ(rig.text("Amount", 0.25f), kvTypePercent.getDisplayText(0.25f));
    EXPECT_EQ(rig->getParameterRange(5).max, kvTypePercent.toPlain(1.0f));
    EXPECT_FLOAT_EQ(rig->normalizeValue(5, 30.0f), 0.3f);
    // Text that cannot be read gives 0.5, which is Amount's default and also its present value.
    EXPECT_EQ(rig->valueFromText(5, "nonsense"), 0.5f);
}

TEST_F(LibraryAdapter, RunsTheEffectInPlaceAndFullyWet) {
    rig.set("Amount", 0.25f);
    // Were this mix applied on top of the effect, the left channel would come out as the untouched
    // 1.0 and not as 0.25.
    rig.set("Dry/Wet", 0.0f);
    for (const bool inPlace : {true, false}) {
        rig.host.inPlace = inPlace;
        const StereoSignal out = rig.process(constant(300, 1.0f));
        EXPECT_EQ(out.left, constant(300, 0.25f));
        EXPECT_EQ(out.right, constant(300, 1.0f));
    }
}

TEST_F(LibraryAdapter, FollowsTheHostsPositionAndCountsOnWithoutOne) {
    const auto expectBeats = [&](Fendrel::Transport transport, double first, double second) {
        rig.project.shell.transport = transport;
        rig.processSilence(256);
        // Takes the notes out and leaves the list empty, so each call sees only the two pieces of
        // its own block.
        EXPECT_THAT(std::exchange(effect.beats, {}), Pointwise(DoubleNear(1e-9), {first, second}));
    };
    expectBeats({}, 0.0, 0.005);
    expectBeats({.playing = true, .beatPosition = 16.0}, 16.0, 16.005);
    // While the host is stopped its position 4 is ignored, and counting goes on from where the
    // last block ended, 16.01.
    expectBeats({.playing = false, .beatPosition = 4.0}, 16.01, 16.015);
    // A position before the start is held at 0, here for both pieces.
    expectBeats({.playing = true, .beatPosition = -2.0}, 0.0, 0.0);
}

TEST(LibraryAdapterOfAnEffectThatIgnoresThePosition, LeavesItsSongPositionAt0) {
    ModuleRig rig{registerWitness, "@BlindWitness", {}, {.sampleRate = 51200.0f, .blockFrames = 256}};
    rig.project.shell.transport = {.playing = true, .beatPosition = 16.0};
    rig.processSilence(512);
    EXPECT_THAT(Witness::latest->beats, Each(0.0));
    EXPECT_EQ(Witness::latest->beats.size(), 4u);
}

TEST_F(LibraryAdapter, CutsAPieceThatIsLongerThanItPromised) {
    Signal samples(300);
    float* channels[] = {samples.data(), samples.data()};
    // 300 frames in a single call become pieces of 128, 128 and 44.
    rig->processBlock(channels, channels, 0, 300);
    EXPECT_EQ(effect.beats.size(), 3u);
}

TEST_F(LibraryAdapter, PassesOnTempoRateTransportAndIdle) {
    rig.setTempo(90.0f);
    rig.tick(3);
    rig.project.shell.tempo = 60.0f; // As a module sees it that has missed the tick of the change.
    rig.tick(3);
    // Six ticks but two entries: the effect is told of a change once and not on each tick.
    EXPECT_THAT(effect.tempos, ElementsAre(90.0, 60.0));

    effect.rates.clear();
    rig.setSampleRate(96000.0f);
    rig->transportStopped();
    EXPECT_THAT(effect.rates, ElementsAre(96000.0f));
    rig.applySettings(R"({"clearOnTransportStop": true})");
    rig->transportStarted();
    rig->transportStopped();
    // One entry from the new sample rate and one from the stop after the setting was turned on;
    // the first stop added none.
    EXPECT_EQ(effect.rates.size(), 2u);

    rig.project.shell.events.uiIdle.fire();
    EXPECT_EQ(effect.idleCalls, 1);
}

} // namespace
