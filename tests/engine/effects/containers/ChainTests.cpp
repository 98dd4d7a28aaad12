/*
 * Tests the effect chain alone, nested, in a layer and under edits from a second thread, and the
 * bus, which adds what it was sent to the sound passing through. The helpers write module states
 * as JSON text: gain, halver and nested describe single modules, content joins them, and makeChain
 * loads the result into a rig under the uid chain. level then plays a constant 0.5 and returns the
 * last output sample, so that expected values are mostly simple products of gains. Calls on the
 * same rig continue with the same voices and feedback memory, so their order within a test
 * matters.
 */
#include "engine/base/json/Parser.h"
#include "engine/effects/EngineEffects.h"
#include "engine/effects/containers/EffectsBus.h"
#include "engine/modules/layers/MvnLayer.h"
#include "engine/modules/script/ModuleScripts.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/ModuleRig.h"
#include "tests/support/modules/TestModules.h"
#include "tests/support/script/Scripts.h"

#include <gmock/gmock.h>

#include <thread>

namespace {

using namespace Testing;
using Chain = Mvn::ParallelEffectChain;
using Mvn::MvnPlugin;
using testing::ElementsAre;

// The mode is a parameter from 0 to 1, so the four modes lie a third apart.
constexpr float kParallel = 0.0f;
constexpr float kSideBySide = 1.0f / 3.0f;
constexpr float kLoopInSeries = 2.0f / 3.0f;
constexpr float kSerial = 1.0f;

/// An analyser that writes rubbish, counts what it hears, and wants to be cleared when the transport stops.
class Listener final : public Mvn::MvnEffect {
public:
    using MvnEffect::MvnEffect;

    bool shouldClearOnTransportStop() const override { return true; }

    // Kept in the module and not in the voice so that tests can read it; several voices would add
    // to the same count.
    int framesHeard = 0;

private:
    struct Voice final : Mvn::VoiceOf<Listener> {
        using VoiceOf::VoiceOf;

        // Starting the count again lets a test see that a reset has reached the analyser.
        void resetDsp() override { getModule().framesHeard = 0; }
        // Frames heard under bypass count too, since an analyser goes on listening then.
        void processWhenBypassed(float**, int, int count) override { getModule().framesHeard += count; }

        bool process(float**, float** outputs, int offset, int count) override {
            getModule().framesHeard += count;
            // The 9 lies far from the levels in use, so a chain that passed on an analyser's
            // output would fail at once.
            std::fill_n(outputs[0] + offset, count, 9.0f);
            return true;
        }
    };

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override { return makeVoices<Voice>(*this); }
};

void registerTypes(Mvn::PluginFactory& factory) {
    static constexpr Mvn::MvnPluginInfo kListenerInfo{Mvn::ModuleKind::Effect, "@TestListener", "Listener", "", 0x1618};
    Mvn::registerEngineEffects(factory);
    registerTestModules(factory);
    factory.registerType<Listener>(kListenerInfo);
}

/// The state of a gain effect that multiplies by `factor`, up to 1.
std::string gain(const std::string& uid, float factor = 1.0f) {
    // A "-" keeps a place without setting a value, so that the number lands at index 5. With a
    // centre gain of 0 the middle of the range stands for a factor of 1, hence factor / 2: a
    // factor of 0.5 is written as 0.25. The dry/wet time of 0 rules out a glide.
    return R"({"path": "@Gain", "uid": ")" + uid + R"(", "pluginSettings": {"centerGain": 0, "dryWetDezipperTime": 0},
        "parameters": ["-", "-", "-", "-", "-", )" +
           std::to_string(factor / 2.0f) + "]}";
}

/// The state of a modulator that halves a parameter.
std::string halver(const std::string& uid, const std::string& target, int parameter = 5) {
    // The 0.5 at index 7 is the modulator's value. By default the link goes to index 5, the
    // parameter that gain() sets, so a factor of 1 becomes 0.5.
    return R"({"path": "@TestLevel", "uid": ")" + uid + R"(", "parameters": ["-", "-", "-", "-", "-", "-", "-", 0.5],
        "links": [{"k": 1, "uid": ")" +
           target + R"(", "p": )" + std::to_string(parameter) + "}]}";
}

const std::string kListener = R"({"path": "@TestListener", "uid": "listener"})";

std::string content(const std::string& effects, const std::string& modulators = {}) {
    return R"({"fxs": [)" + effects + R"(], "mods": [)" + modulators + "]}";
}

std::string nested(const std::string& uid, const std::string& effects) {
    // Dropping the opening brace of the content lets its lists join the fields already written
    // here.
    return R"({"path": "@ParallelChain", "uid": ")" + uid + "\", " + content(effects).substr(1);
}

ModuleRig makeChain(const std::string& state, std::vector<ParameterValue> parameters = {}, std::string settings = {}) {
    return ModuleRig(
        registerTypes, "@ParallelChain",
        {.settings = std::move(settings), .parameters = std::move(parameters), .state = state, .uid = "chain"});
}

/// The steady output for an input of 0.5.
float level(ModuleRig& rig) {
    return rig.process(constant(512, 0.5f)).left.back();
}

// Meant for uids that are known to exist; ask findModule whether one does.
MvnPlugin& find(ModuleRig& rig, std::string_view uid) {
    return *rig.instrument.findModule(uid);
}

/// As the instrument does it.
void removeFromParent(MvnPlugin& module) {
    // The parent lets go first, then the listeners are told, and the deletion comes last because
    // the event still reads the module's uid. The reference is dead afterwards.
    module.getParentModule()->pluginDeleted(module);
    module.getPluginEvents().moduleRemoved.fire(module.getUid());
    module.deletePlugin();
}

TEST(Chain, RoutesAsItsModeSays) {
    const std::string unity = gain("a") + "," + gain("b");
    const std::string uneven = gain("a", 0.5f) + "," + gain("b", 0.25f);
    const struct {
        std::string effects;
        std::vector<ParameterValue> parameters;
        // One value a frame, so the list also sets how long a case runs. Where the first effect
        // hears the second, the second starts at 0.25 * 0.5 = 0.125, and the first gives 0.5 *
        // (0.5 - 0.125) = 0.1875 in the next frame. The second is then at 0.09375, which leads to
        // 0.5 * (0.5 - 0.09375) = 0.203125.
        Signal expected;
    } cases[] = {
        {unity, {{"Mode", kParallel}}, {1.0f, 1.0f, 1.0f, 1.0f}},
        {unity, {{"Mode", kSerial}}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {unity, {{"Mode", kSideBySide}}, {0.5f, 0.0f, 0.5f, 0.0f}},
        {unity + "," + gain("c"), {{"Mode", kSideBySide}}, {0.0f, 0.0f}},
        {gain("a"), {{"Mode", kLoopInSeries}, {"Dry/Wet", 0.25f}}, {0.375f, 0.375f}},
        {uneven, {{"Mode", kSideBySide}, {"Feedback1", 0.5f}, {"Feedback2", 0.5f}, {"FX Mix", 1.0f}}, {0.125f, 0.125f}},
        {uneven, {{"Mode", kLoopInSeries}, {"Feedback1", 0.5f}, {"Feedback2", 0.5f}, {"FX Mix", 1.0f}}, {0.0625f}},
        // The first effect hears the second, which hears itself.
        {uneven,
         {{"Mode", kSideBySide}, {"Feedback1 Mix", 1.0f}, {"Feedback2 Mix", 0.0f}, {"FX Mix", 0.0f}},
         {0.25f, 0.1875f, 0.203125f}},
        // What is fed back is limited, and the output is not.
        {unity, {{"Mode", kSideBySide}, {"Feedback1", 1.0f}, {"FX Mix", 0.0f}}, {0.5f, 1.0f, 1.5f, 1.5f}},
        {gain("a", 0.5f) + "," + kListener + "," + gain("b", 0.5f), {{"Mode", kSerial}}, {0.125f}},
        {gain("a", 0.5f) + "," + kListener, {{"Mode", kParallel}}, {0.25f}},
        {kListener, {}, {0.5f}},
        {"", {{"Mode", kSideBySide}}, {0.5f}},
        {"", {{"Silent Out", 1.0f}}, {0.0f}},
        {nested("inner", unity) + "," + gain("c", 0.25f), {{"Mode", kSerial}}, {0.25f}},
    };
    for (const auto& each : cases) {
        for (const bool inPlace : {true, false}) {
            auto rig = makeChain(content(each.effects), each.parameters);
            rig.host.inPlace = inPlace;
            // Blocks of 3 put an edge inside the cases of four frames, so the feedback has to
            // carry over from one block to the next.
            rig.host.blockFrames = 3;
            const StereoSignal out = rig.process(constant(each.expected.size(), 0.5f));
            EXPECT_LT(largestDifference(out.left, each.expected), 1e-6f) << "case " << &each - cases;
            // This holds beside a Listener too, although that writes to the left channel alone.
            EXPECT_EQ(out.right, out.left);
        }
    }
}

/// With the default feedback the second effect hears its input less the first effect's last output, and at FX Mix 1
/// the loop gives the second effect's output alone, each exactly as the weighted sums give them. The second effect is
/// quieter, so that the two last outputs lie far enough apart for an interpolation between them to round.
TEST(Chain, FeedsBackAndMixesByWeightedSums) {
    for (const bool inSeries : {false, true}) {
        auto rig = makeChain(content(gain("a") + "," + gain("b", 0.25f)),
                             {{"Mode", inSeries ? kLoopInSeries : kSideBySide}, {"FX Mix", 1.0f}});
        const Signal input = noise(256, 0.9f);
        const Signal out = rig.process(input).left;

        // The default parameters written out: m1 = 0 lets the first effect hear its own last
        // output, and m2 = 1 lets the second hear the first's.
        const float a1 = -1.0f, m1 = 0.0f, a2 = -1.0f, m2 = 1.0f, b = 1.0f;
        float y1 = 0.0f, y2 = 0.0f;
        Signal expected;
        for (const float x : input) {
            // Both outputs are made from y1 and y2 of the frame before, so these may change only
            // after both are computed.
            const float o1 = x + a1 * ((1.0f - m1) * y1 + m1 * y2);
            const float o2 = 0.25f * ((inSeries ? o1 : x) + a2 * (m2 * y1 + (1.0f - m2) * y2));
            const float wet = (1.0f - b) * o1 + b * o2;
            // The factors of 0 and 1 stay in the sums because the comparison is exact and a
            // shorter form may round differently.
            expected.push_back(x + (wet - x) * 1.0f);
            // Only the memory is limited: for x = 0.9 and y1 = -1 the output is 1.9, but 1 is fed
            // back.
            y1 = std::clamp(o1, -1.0f, 1.0f);
            y2 = std::clamp(o2, -1.0f, 1.0f);
        }
        EXPECT_EQ(out, expected) << "in series " << inSeries;
    }
}

TEST(Chain, SilentOutLeavesTheOutputOrMutesItWhileTheEffectsRunOn) {
    auto rig = makeChain(content(gain("a", 0.5f) + "," + kListener), {{"Silent Out", 1.0f}});
    EXPECT_EQ(level(rig), 0.5f);
    rig.applySettings(R"({"silentMutesOutput": true})");
    EXPECT_EQ(level(rig), 0.0f);
    // Two calls of level make 2 * 512 = 1024 frames, so the effects also ran while the output was
    // muted.
    EXPECT_EQ(static_cast<Listener&>(find(rig, "listener")).framesHeard, 1024);
}

TEST(Chain, DryWetGlidesByItsSetting) {
    auto rig = makeChain(content(gain("a", 0.0f)), {{"Dry/Wet", 0.0f}}, R"({"dryWetDezipperTime": 10})");
    rig.set("Dry/Wet", 1.0f);
    const Signal out = rig.process(constant(1024, 1.0f)).left;
    // The effect is silent, so the output is what remains of the dry sound. At 48 kHz 240 frames
    // are half of the 10 ms, and exp(-pi), about 0.043, is left. At the end the glide has landed
    // exactly on 1, where a pure exponential would still leave a trace.
    EXPECT_NEAR(out[239], std::exp(-3.14159f), 1e-4f);
    EXPECT_EQ(out.back(), 0.0f);
}

/// The glide time is taken when the voice is reset, so a new one waits for the next reset.
TEST(Chain, DryWetGlideTimeTakesEffectAtTheNextReset) {
    auto rig = makeChain(content(gain("a", 0.0f)), {{"Dry/Wet", 0.0f}}, R"({"dryWetDezipperTime": 10})");
    rig.applySettings(R"({"dryWetDezipperTime": 20})");
    rig.set("Dry/Wet", 1.0f);
    // This is still the curve for 10 ms; with 20 ms about exp(-pi / 2) = 0.208 of the dry sound
    // would be left.
    EXPECT_NEAR(rig.process(constant(1024, 1.0f)).left[239], std::exp(-3.14159f), 1e-4f);

    // Called for the reset that comes with it, which takes up the 20 ms.
    rig.setSampleRate(48000.0f);
    rig.set("Dry/Wet", 0.0f);
    // Now half of the time is 480 frames, and the glide goes back to dry, so the output rises
    // towards 1.
    EXPECT_NEAR(rig.process(constant(1024, 1.0f)).left[479], 1.0f - std::exp(-3.14159f), 1e-4f);
}

/// A chain that mutes its output still passes its input once it is bypassed.
TEST(Chain, BypassingAMutedChainLetsTheInputThrough) {
    auto rig = makeChain(content(gain("a", 0.5f)), {{"Silent Out", 1.0f}}, R"({"silentMutesOutput": true})");
    EXPECT_EQ(level(rig), 0.0f);
    rig.set("Bypass", 0.0f);
    // The input is back within the 512 frames of level, far sooner than the 9600 of an ordinary
    // bypass fade.
    EXPECT_EQ(level(rig), 0.5f);
    EXPECT_TRUE(rig->isBypassed());
}

TEST(Chain, BypassFadesBySquaresAndAnalysersKeepListening) {
    auto rig = makeChain(content(gain("a", 0.0f) + "," + kListener));
    rig.set("Bypass", 0.0f);
    const Signal out = rig.process(constant(9600, 1.0f)).left;
    // Halfway through the 9600 frames the input stands at 1 - 0.5 * 0.5 = 0.75, where a linear
    // fade would give 0.5.
    EXPECT_NEAR(out[4799], 0.75f, 1e-3f);
    EXPECT_TRUE(rig->isBypassed());
    rig.processSilence(100);
    auto& listener = static_cast<Listener&>(find(rig, "listener"));
    // 9600 frames of the fade and 100 under full bypass.
    EXPECT_EQ(listener.framesHeard, 9700);

    // A reset in the middle of a fade ends it, and the bypass holds.
    rig.set("Bypass", 1.0f);
    // Lets the fade back to the effects run out, so that the next one starts from its beginning.
    rig.processSilence(9600);
    rig.set("Bypass", 0.0f);
    rig.processSilence(100);
    // The Listener asks to be cleared on a stop, and the chain has to pass the stop on to it; the
    // count of 0 below shows that it did.
    ASSERT_TRUE(rig->wantsTransport());
    rig->transportStopped();
    EXPECT_TRUE(rig->isBypassed());
    EXPECT_EQ(listener.framesHeard, 0);
}

TEST(Chain, ModulesComeAndGoAtAnyDepth) {
    auto rig = makeChain(content(nested("inner", gain("a", 0.5f))), {{"Mode", kSerial}});
    MvnPlugin& inner = find(rig, "inner");
    // An unknown type gives null and leaves the present holder of the uid alone, as the unchanged
    // 0.5 * 0.5 shows.
    EXPECT_EQ(inner.addEffect("@Unknown", "a"), nullptr);
    EXPECT_FLOAT_EQ(level(rig), 0.25f);

    // The inner chain is parallel by default, so the copy adds to the original: 0.5 * (0.5 + 0.5)
    // = 0.5.
    ASSERT_NE(find(rig, "a").duplicate(), nullptr);
    EXPECT_FLOAT_EQ(level(rig), 0.5f);
    // The uid is taken, so a gain of 1 replaces the one of 0.5 while the copy stays: 0.5 * (1 +
    // 0.5) = 0.75.
    inner.addEffect("@Gain", "a");
    EXPECT_FLOAT_EQ(level(rig), 0.75f);
    // The outer chain is serial, so a second inner chain multiplies by 1.5 once more.
    MvnPlugin* const copy = inner.duplicate();
    EXPECT_FLOAT_EQ(level(rig), 0.75f * 1.5f);
    // Takes the gain of 1 out of the first inner chain only, which then multiplies by 0.5.
    removeFromParent(find(rig, "a"));
    EXPECT_FLOAT_EQ(level(rig), 0.25f * 1.5f);
    copy->setProcessingLevel(Mvn::kLateGlobalLevel);
    EXPECT_FLOAT_EQ(level(rig), 0.25f * 1.5f);

    rig->addModulator("@TestLevel", "mod");
    // The same uid again replaces the first modulator, so only this second pointer is used.
    MvnPlugin* const modulator = rig->addModulator("@TestLevel", "mod");
    modulator->setParameter(TestModulator::kValue, 0.0f);
    rig.link(*modulator, inner, "Dry/Wet");
    // At a dry/wet of 0 the first inner chain passes 0.5 unchanged, and its copy makes that 0.75.
    EXPECT_FLOAT_EQ(level(rig), 0.75f);
    // The edits above create modules, so a count of 0 can only refer to the processing.
    EXPECT_EQ(rig.allocations(), 0u);
}

TEST(Chain, AnnouncesEveryModuleThatGoesWithIt) {
    auto rig = makeChain(content(nested("inner", gain("a")), halver("mod", "a")));
    std::vector<std::string> announced;
    const auto subscription = rig->getPluginEvents().moduleRemoved.subscribe([&](const std::string& uid) {
        // A module has to be findable while it is announced, so the events must come before the
        // destruction.
        EXPECT_NE(rig.instrument.findModule(uid), nullptr);
        announced.push_back(uid);
    });
    rig.remove(rig.module());
    // Effects are followed down to their own content before the modulators have their turn.
    EXPECT_THAT(announced, ElementsAre("chain", "inner", "a", "mod"));
}

TEST(Chain, AProgramGetsTheChainsUidsAndLeavesBypassAndOuterLinks) {
    auto rig = makeChain(content(gain("old")), {}, R"({"preserveDryWetStatus": true})");
    // Halves the dry/wet from outside the chain, from 0.5 to 0.25; loading a program must not cut
    // this link.
    rig.link(rig.add("@TestLevel", {.parameters = {{"Value", 0.5f}}}), rig.module(), "Dry/Wet");
    rig.set("Dry/Wet", 0.5f);

    mvnjson::value program = mvnjson::parseOrNull(content(gain("a"), halver("mod", "a")));
    // The values are only 0 and 1, so a dry/wet of 0.5 after the load can't come from the program.
    program["parameters"] = mvnjson::array{1.0, 0.0, 0.0, 1.0};
    ASSERT_TRUE(rig->setProgramState(program, false));
    EXPECT_EQ(rig.instrument.findModule("old"), nullptr);
    EXPECT_NE(rig.instrument.findModule("chain_a"), nullptr);
    EXPECT_TRUE(rig.state().get("pluginSettings").getBool("preserveDryWetStatus"));
    // The halved gain turns 0.5 into 0.25, and a quarter of that difference is mixed in, which
    // gives 0.4375.
    EXPECT_FLOAT_EQ(level(rig), 0.5f - 0.25f * 0.25f);

    // A value that is not an object is refused, and the sound stays as it was.
    EXPECT_FALSE(rig->setProgramState(mvnjson::value("text"), false));
    EXPECT_FLOAT_EQ(level(rig), 0.5f - 0.25f * 0.25f);

    auto bypassed = makeChain(content(gain("old")), {{"Bypass", 0.0f}});
    ASSERT_TRUE(bypassed->setProgramState(program, false));
    EXPECT_TRUE(bypassed->isBypassed());
    EXPECT_EQ(level(bypassed), 0.5f);
}

TEST(Chain, OneProgramGivesTwoChainsModulesAndLinksOfTheirOwn) {
    auto rig = makeChain("{}");
    MvnPlugin& second = rig.add("@ParallelChain", {.uid = "second"});
    const mvnjson::value program = mvnjson::parseOrNull(content(gain("a"), halver("mod", "a")));
    ASSERT_TRUE(rig->setProgramState(program, false));
    ASSERT_TRUE(second.setProgramState(program, false));
    for (MvnPlugin* chain : {&rig.module(), &second}) {
        for (const char* suffix : {"_a", "_mod"})
            EXPECT_EQ(find(rig, chain->getUid() + suffix).getParentModule(), chain);
        mvnjson::value modulator(mvnjson::Kind::Object);
        find(rig, chain->getUid() + "_mod").getState(modulator);
        // The link has to be renamed along with its target, or it would name a uid that neither
        // chain has.
        EXPECT_EQ(modulator.getArray("links").at(0).getString("uid"), chain->getUid() + "_a");
    }
}

TEST(Chain, RunsForEachNoteOfALayerWithEveryLinkMadeOnce) {
    ModuleRig rig(registerTypes);
    const auto layer = Mvn::MvnLayer::create(rig.instrument, "layer");
    layer->start();
    layer->setState(mvnjson::parseOrNull(R"({"uid": "layer", "parameters": ["-", "-", "-", "-", 0.0], "mods": [)" +
                                         halver("outer", "a") + R"(],
            "oscs": [{"path": "@TestOsc", "uid": "osc", "pluginSettings": {"constant": true}}],
            "fxs": [{"path": "@ParallelChain", "uid": "chain", "processingLevel": 0, )" +
                                         content(gain("a"), halver("inner", "a")).substr(1) + "]}"));
    // Both passes follow the loading of the whole state, since links name their targets by uid and
    // outer points into the chain.
    layer->afterStateRestored(0);
    layer->afterStateRestored(1);

    float left = 0.0f;
    float right = 0.0f;
    float* outputs[] = {&left, &right};
    rig.asAudioThread([&] {
        layer->noteOn(0, 60, 100);
        layer->noteOn(0, 64, 100);
        layer->processBlock(nullptr, outputs, 0, 1);
    });
    // Two notes of 1, halved once by outer and once by inner. A link made twice would halve the
    // sound again.
    EXPECT_FLOAT_EQ(left, 2.0f * 0.5f * 0.5f);
    EXPECT_EQ(rig.allocations(), 0u);
    layer->allNotesOff();
    EXPECT_EQ(find(rig, "a").readVoiceManager()->getNumActiveVoices(), 0);
    // Voices that end have to give their links back to the pool.
    EXPECT_EQ(rig.instrument.getLinkPool().getNumInUse(), 0u);
}

TEST(Chain, ScriptsFindItsModulesByName) {
    const auto context = mvnbind::Context::create();
    auto rig = makeChain(content(gain("a"), halver("mod", "a")));
    // The modulator now shares the name that the effect answers to. The script has to get the
    // effect, which has no numLinks and holds 0.5 at index 5.
    find(rig, "mod").setInstanceName("a");
    Mvn::bindModuleScriptApi(*context);
    Chain::bindScriptApi(*context);
    context->setGlobal("chain", &rig.module());
    expectScripts(*context, {{"chain.getModuleByName('a').numLinks", "undefined"},
                             {"chain.getModuleByName('a').getParameter(5)", "0.5"},
                             {"chain.getModuleByName('b')", "null"}});
}

TEST(ChainThreads, ALayerPlaysThroughEditsOfItsChains) {
    InstrumentRig rig({.description = R"({"maxPolyphony": 4})", .registerTypes = registerTypes});
    Mvn::MvnLayer& layer = rig.addSoundingLayer("layer");
    const mvnjson::value program =
        mvnjson::parseOrNull(content(nested("inner", gain("a")) + "," + gain("b"), halver("mod", "a")));

    std::atomic<bool> finite = true;
    {
        const std::jthread audio([&](const std::stop_token& stop) {
            // Each block starts and releases a note, so voices come and go during the edits.
            for (int note = 0; !stop.stop_requested(); note = (note + 1) % 128) {
                rig.noteOn(note);
                finite = allFinite(rig.render(200).left) && finite;
                rig.noteOff(note);
            }
        });
        for (int round = 0; round < 60; ++round) {
            // From the second round on this replaces the chain of the round before.
            MvnPlugin& chain = *layer.addEffect("@ParallelChain", "chain");
            chain.setProcessingLevel(round % 3);
            // The content is renamed after the chain, to chain_mod, chain_inner and chain_a, which
            // the calls below rely on.
            chain.setProgramState(program, false);
            std::this_thread::yield();
            rig->findModule("chain_mod")->setProcessingLevel(round % 2);
            rig->findModule("chain_inner")->duplicate();
            chain.setParameter(Chain::kMode, static_cast<float>(round % 4) / 3.0f);
            chain.setParameter(Chain::kBypass, static_cast<float>(round % 2));
            // One to three voices, within the maximum of 4 set above.
            layer.setPolyphony(1 + round % 3);
            rig->removeModule(chain.duplicate()->getUid());
            // Takes the target away from the link of chain_mod while notes may be sounding.
            rig->removeModule("chain_a");
        }
    }
    EXPECT_TRUE(finite);
    // The thread releases its note before it looks at the stop request, so no note may hang.
    EXPECT_EQ(rig.settledLevel(), 0.0f);
    rig->removeModule("layer");
    EXPECT_EQ(rig->getPluginRegistry().getValues().size(), 1u);
}

TEST(Bus, AddsItsInputThroughItsEffectsInSeries) {
    ModuleRig rig(registerTypes, "@FxBus", {.level = 0, .state = content(gain("a", 0.5f) + "," + gain("b", 0.5f))});
    // The rig asks for level 0, but the bus stays at the global level.
    EXPECT_EQ(rig->getProcessingLevel(), Mvn::kGlobalLevel);

    float left[] = {0.5f, 0.5f};
    float right[] = {0.5f, 0.5f};
    float* buffers[] = {left, right};
    rig->prepareBlock(buffers, buffers, 1, 1);
    // The input counts from the start of the block, so its frame 0 belongs to frame 1 of the
    // buffers.
    rig.as<Mvn::EffectsBus>().getInput().getChannel(0)[0] = 1.0f;
    rig->processBlock(buffers, buffers, 1, 1);
    // The 1 that was sent becomes 1 * 0.5 * 0.5 = 0.25 and is added to 0.5; frame 0 lies before
    // the block and stays as it was.
    EXPECT_THAT(left, ElementsAre(0.5f, 0.75f));
    EXPECT_THAT(right, ElementsAre(0.5f, 0.5f));
    // Nothing was sent for these frames, so the bus adds nothing.
    EXPECT_THAT(rig.process(constant(4, 0.5f)).left, testing::Each(0.5f));
}

/// A bus that runs twice before it is prepared again, as in a chain's feedback loop, adds what it was sent once.
TEST(Bus, AddsWhatItWasSentOnceWhenItRunsAgainBeforeTheNextBlock) {
    ModuleRig rig(registerTypes, "@FxBus", {.state = content(gain("a", 1.0f))});
    float left[] = {0.0f}, right[] = {0.0f};
    float* buffers[] = {left, right};
    rig->prepareBlock(buffers, buffers, 0, 1);
    rig.as<Mvn::EffectsBus>().getInput().getChannel(0)[0] = 0.25f;
    // Adding the input at each run would give 0.75.
    for (int run = 0; run < 3; ++run)
        rig->processBlock(buffers, buffers, 0, 1);
    EXPECT_EQ(left[0], 0.25f);
    EXPECT_EQ(right[0], 0.0f);
}

TEST(Bus, TheEffectListsOfAnOlderStateBecomeBusesThatPlayAndAreSaved) {
    InstrumentRig rig({.description = R"({"isSynth": false})", .registerTypes = registerTypes});
    // An entry can be a list or an object that holds one. The 7 is neither and gives an empty bus,
    // so the buses keep the numbers of their places.
    ASSERT_TRUE(rig.load(R"({"fxBuses": [[)" + gain("a") + "," + kListener + R"(], {"a": [)" + gain("b") +
                         R"(]}, 7], "fxs": [)" + gain("last", 0.5f) + "]}"));
    for (const char* form : {"older", "saved"}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(rig.effectUids(), (Texts{"Bus3", "Bus2", "Bus1", "last"}));
        EXPECT_EQ(rig->findModule("a")->getParentModule(), rig->findModule("Bus1"));
        EXPECT_EQ(rig->findModule("b")->getParentModule(), rig->findModule("Bus2"));
        EXPECT_EQ(rig->findModule("Bus2")->getInstanceName(), "Bus2");
        EXPECT_NEAR(rig.render(512, 1.0f).left.back(), 0.25f, 1e-4f);
        // Looked up in each pass, because setState makes the modules anew and the count starts
        // again. The bus runs although nothing is sent to it.
        EXPECT_EQ(rig->findModuleAs<Listener>("listener")->framesHeard, 512);
        ASSERT_TRUE(rig->setState(rig->getStateAsString()));
    }
}

} // namespace
