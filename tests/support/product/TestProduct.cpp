/*
 * Builds the content files of a small test product in memory, writes them to a folder and opens
 * the plug-in over it. JSON pieces are made by laying members over a base object, and the finished
 * files reach the disk only in `start`, so later changes to them need another `start`.
 */
#include "tests/support/product/TestProduct.h"

#include "engine/base/json/Parser.h"
#include "engine/effects/utility/GainEffect.h"

namespace Testing {
namespace {

constexpr const char* kDescriptionFile = "pluginDescription.json";

std::string overlay(std::string_view object, std::string_view members) {
    mvnjson::value result = mvnjson::parseOrNull(object);
    mvnjson::value added;
    EXPECT_EQ(mvnjson::parse(added, members), "");
    // Replaces whole members and does not merge nested objects.
    for (const auto& [key, member] : added.asObject())
        result[key] = member;
    return result.serialize();
}

} // namespace

TestContent::TestContent() {
    write(kDescriptionFile, R"({"name": "Test", "vendorName": "Vendor", "vstid": "TEST", "isSynth": false,
                                "pluginCategory": 1, "numInputs": 2, "initialPreset": "Init.mvnp",
                                "instrumentOutputGain": 2, "copyInputsToOutputsBeforeProcessing": true})");
    write("parameters.json", '[' + levelParameter() + ']');
    write("presets/Init.mvnp", gainState(0.5f));
}

void TestContent::describe(std::string_view members) {
    // Starts from the stored description, so repeated calls add up.
    write(kDescriptionFile, overlay(files[kDescriptionFile], members));
}

std::string TestContent::state(std::string_view members) {
    return overlay(R"({"path": "@MvnInstrument", "uid": "Instrument"})", members);
}

std::string TestContent::gainState(float level) {
    mvnjson::value gain = mvnjson::parseOrNull(R"({"path": "@Gain", "uid": "gain"})");
    // Values go by position: the placeholders before it put the level at index `kGain`.
    gain["parameters"] = mvnjson::array(Mvn::GainEffect::kGain, "-");
    gain["parameters"].append(level);
    return state(R"({"fxs": [)" + gain.serialize() + "]}");
}

std::string TestContent::levelParameter() {
    return R"({"id": "level", "n": "Level", "m": {"t": "gain", "p": )" + std::to_string(Mvn::GainEffect::kGain) + "}}";
}

void TestProduct::start() {
    // Closes the old plug-in before its content is rewritten and a new one opens.
    host.reset();
    writeFolder(folder, Mvn::Tarvo::kArchiveName, content.getFiles());
    host = instantiate();
}

std::unique_ptr<Host::Plugin> TestProduct::instantiate() {
    return std::make_unique<Host::Plugin>(
        [this](audioMasterCallback callback) {
            return Mvn::Tarvo::create(callback, folder.path(), parts)->getAeffect();
        },
        settings);
}

Mvn::Tarvo& TestProduct::engineOf(const Host::Plugin& plugin) {
    // `object` is a void pointer to the `AudioEffect` base, so it must go back to that type before
    // the downcast.
    return *static_cast<Mvn::Tarvo*>(static_cast<AudioEffect*>(plugin.effect().object));
}

void TestProduct::expectScripts(std::initializer_list<ScriptCase> cases) const {
    Testing::expectScripts(*engine().getContext(), cases);
}

} // namespace Testing
