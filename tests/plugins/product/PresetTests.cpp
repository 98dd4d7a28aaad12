/*
 * Loads, saves and restores presets in a running product, through its events, its scripts and the
 * host's chunk. Afterwards the tests compare the program's name, the gain's value and the count of
 * change notices that scripts received. Input that cannot be read has to leave the sound as it
 * was.
 */
#include "engine/project/MvnProject.h"
#include "tests/support/product/TestProduct.h"
#include "tests/support/shell/TestShell.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using testing::IsEmpty;
using testing::StartsWith;

struct ProductPresets : testing::Test, TestProduct {
    ProductPresets() {
        content.write("presets/Bass/Warm Pad.mvnp", TestContent::gainState(0.25f));
        content.write("scripts/main.js", "var changes = 0; plugin.whenPresetChanged = function () { ++changes; };");
    }

    static void load(Mvn::EngineVst& target, const std::string& name) {
        target.getPluginEvents().loadExpansionPresetRequest.fire(target.getProject()->getExpansion(0), name);
    }

    std::string programName() const { return host->text(effGetProgramName); }
};

TEST_F(ProductPresets, LoadingOneNamesTheProgramAndTellsScriptsOnce) {
    start();
    // Drops whatever start() counted, so that the loads below count from zero.
    evaluate("changes = 0");
    load(engine(), "Bass/Warm Pad.mvnp");
    // The name loses its folder and extension: Bass/Warm Pad.mvnp gives Warm Pad.
    EXPECT_EQ(programName(), "Warm Pad");
    EXPECT_EQ(host->parameter(0), 0.25f);
    EXPECT_EQ(evaluate("changes"), "1");

    // A preset that cannot be read leaves the sound alone, but the program is still named after it.
    load(engine(), "Missing.mvnp");
    EXPECT_EQ(programName(), "Missing");
    EXPECT_EQ(host->parameter(0), 0.25f);
    EXPECT_EQ(evaluate("changes"), "2");

    host->setChunk(std::string(Fendrel::kPlaceholderState));
    EXPECT_EQ(programName(), "Init");
}

TEST_F(ProductPresets, TheFirstStandsInForAnInitialOneAndTheEditorTriesAgain) {
    parts.createEditor = nullptr;
    content.describe(R"({"initialPreset": ""})");
    start();
    EXPECT_EQ(programName(), "Warm Pad");

    content.describe(R"({"initialPreset": "Late.mvnp"})");
    start();
    // The preset is not there yet, so the instance holds the placeholder state until opening the
    // editor looks for the file again.
    EXPECT_EQ(host->chunk(), Fendrel::kPlaceholderState);
    folder.write("data.mvnz/presets/Late.mvnp", TestContent::gainState(1.0f));
    host->openEditor(nullptr);
    EXPECT_EQ(programName(), "Late");
}

TEST_F(ProductPresets, CompressedChunkFromAWorkerRestoresAnotherInstanceAtTheNextTick) {
    content.describe(R"({"useCompression": true})");
    start();
    host->setParameter(0, 0.125f);
    const std::string chunk = host->chunk();
    EXPECT_THAT(chunk, StartsWith("x"));

    start();
    // A call from a worker only hands the chunk over: it reads back at once, while the level keeps
    // its initial 0.5 until the next tick applies the 0.125.
    onOtherThread([&] { EXPECT_EQ(host->setChunk(chunk), 1); });
    EXPECT_EQ(host->chunk(), chunk);
    EXPECT_EQ(host->parameter(0), 0.5f);
    time.run(1);
    EXPECT_EQ(host->parameter(0), 0.125f);
}

TEST_F(ProductPresets, BadChunksChangeNothing) {
    start();
    host->setParameter(0, 0.125f);
    const std::string before = host->chunk();
    // A zlib header before garbage, brackets nested 5000 deep, a state cut short, a state with
    // another path, and bytes with a zero among them, which is why that string is given its
    // length.
    for (const std::string& chunk : {std::string("x\x9c garbage"), std::string(5000, '['), before.substr(0, 40),
                                     std::string(R"({"path": "other"})"), std::string("\xff\0\x01\x02", 4)}) {
        host->setChunk(chunk);
        EXPECT_EQ(host->chunk(), before);
        EXPECT_EQ(host->parameter(0), 0.125f);
    }
}

TEST_F(ProductPresets, ScriptsSaveAndLoadUserPresetsAndQuickSlots) {
    start();
    // The slot remembers the program's name at saving, Loud, but loading it names the program A.
    expectScripts({
        {"var files = plugin.project.userFilesystem; plugin.numUserInstruments", "0"},
        {"plugin.setParameter(level, 0.75); plugin.saveUserPreset('Loud'); plugin.numUserInstruments", "1"},
        {"[plugin.getUserInstrument(0), plugin.getUserInstrument(-1)]", "Loud.mvnp,"},
        {"files.load('presets/Loud.mvnp').length > 0", "true"},
        {"plugin.setParameter(level, 0.25); plugin.saveQuickSlotPreset('A'); plugin.getQuickSlotPresetName('A')",
         "Loud"},
        {"plugin.loadUserPreset('Loud.mvnp'); plugin.getParameter(level)", "0.75"},
        {"plugin.loadQuickSlotPreset('A'); [plugin.programName, plugin.getParameter(level)]", "A,0.25"},
    });
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(ProductPresets, WithPreservedModulesOnlyThoseChange) {
    // The using lines make the base's constructors and its preservedModules usable in this test.
    struct Preserving : Mvn::EngineVstWrapper {
        using EngineVstWrapper::EngineVstWrapper;
        using EngineVstWrapper::preservedModules;
    };
    writeFolder(folder, "data.mvnz", content.getFiles());
    // Set while plugin is being built and reached through it by the host, so use it only as long
    // as plugin lives.
    Preserving* product = nullptr;
    const Host::Plugin plugin([&](audioMasterCallback callback) {
        product = new Preserving(callback, folder.path(), "data.mvnz", "1", parts);
        return product->getAeffect();
    });
    product->preservedModules = {"gain"};
    product->evaluate("changes = 0");

    load(*product, "Bass/Warm Pad.mvnp");
    // The preset's 0.25 reaches the gain, yet the program keeps its name and scripts hear nothing.
    EXPECT_EQ(plugin.text(effGetParamDisplay), "-6.0 dB");
    EXPECT_EQ(plugin.text(effGetProgramName), "Init");
    EXPECT_EQ(product->evaluate("changes"), "0");
}

} // namespace
