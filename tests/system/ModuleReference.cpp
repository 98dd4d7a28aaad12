// Writes docs/modules.md from the registry: every type that content may name, its parameters and its settings, as a new
// module has them. With --check it writes nothing and fails when the committed file differs, so the page cannot go
// stale.
#include "engine/base/json/Value.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/modules/layers/MvnLayer.h"
#include "plugins/product/ModuleTypes.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/ModuleRig.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Mvn::ModuleKind;
using Mvn::MvnPluginInfo;

constexpr const char* kRegenerate = "cmake --build build/release --target module_reference_docs";

struct KindSection {
    ModuleKind kind;
    const char* heading;
    const char* anchor;
};

constexpr std::array kSections = {
    KindSection{ModuleKind::Effect, "Effects", "effects"},
    KindSection{ModuleKind::Modulator, "Modulators", "modulators"},
    KindSection{ModuleKind::MidiPlayer, "MIDI players", "midi-players"},
    KindSection{ModuleKind::Utility, "Utilities", "utilities"},
};

std::string number(float value) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return {text.data(), end};
}

/// A table cell holds one line, and a bar would end it.
std::string cell(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '|')
            escaped += "\\|";
        else if (c == '\n')
            escaped += ' ';
        else
            escaped += c;
    }
    return escaped;
}

/// JSON on one line.
std::string compact(const mvnjson::value& value) {
    if (value.isArray()) {
        std::string text = "[";
        for (const mvnjson::value& element : value.asArray())
            text += (text.size() > 1 ? ", " : "") + compact(element);
        return text + "]";
    }
    if (value.isObject()) {
        std::string text = "{";
        for (const auto& [key, member] : value.asObject())
            text += (text.size() > 1 ? ", " : "") + mvnjson::value(key).serialize() + ": " + compact(member);
        return text + "}";
    }
    return value.serialize();
}

const char* kindOf(const mvnjson::value& value) {
    switch (value.kind()) {
    case mvnjson::Kind::Null:
        return "null";
    case mvnjson::Kind::Boolean:
        return "boolean";
    case mvnjson::Kind::Number:
        return "number";
    case mvnjson::Kind::Integer:
        return "integer";
    case mvnjson::Kind::String:
        return "string";
    case mvnjson::Kind::Array:
        return "array";
    case mvnjson::Kind::Object:
        return "object";
    }
    return "";
}

/// "@T7Chorus" is at "#type-T7Chorus".
std::string anchorOf(std::string_view typeId) {
    std::string anchor = "type-";
    for (const char c : typeId) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            anchor += c;
    }
    return anchor;
}

mvnjson::value settingsOf(const MvnPluginInfo& type, const Testing::ModuleSetup& setup) {
    Testing::ModuleRig rig(Mvn::registerModuleTypes, type.typeId, setup);
    return rig.state().get("pluginSettings");
}

void describeParameters(std::ostream& out, const Fendrel::InternalPlugin& module) {
    out << "| index | parameter | default | shows |\n|---:|---|---:|---|\n";
    for (int index = 0; index < module.getNumParameters(); ++index) {
        const float value = module.getParameterDefaultValue(index);
        out << "| " << index << " | " << cell(module.getParameterName(index)) << " | " << number(value) << " | "
            << cell(module.getParameterDisplay(index, value)) << " |\n";
    }
}

/// The levels that a preset's "processingLevel" may choose, and the one that it gets without.
void describeLevels(std::ostream& out, const Mvn::MvnPlugin& module) {
    std::vector<int> levels;
    for (const int level : {Mvn::kPerVoiceLevel, Mvn::kGlobalLevel, Mvn::kLateGlobalLevel}) {
        if (module.supportsProcessingLevel(level))
            levels.push_back(level);
    }
    out << "Processing levels: ";
    for (std::size_t i = 0; i < levels.size(); ++i)
        out << (i == 0 ? "" : i + 1 == levels.size() ? " and " : ", ") << levels[i];
    out << (levels.empty() ? "none" : "") << "; " << module.defaultProcessingLevel()
        << " when the preset names none.\n\n";
}

void describeSettings(std::ostream& out, const mvnjson::value& settings) {
    if (settings.asObject().empty()) {
        out << "\nNo settings.\n";
        return;
    }
    out << "\n| setting | kind | default |\n|---|---|---|\n";
    for (const auto& [key, value] : settings.asObject())
        out << "| `" << cell(key) << "` | " << kindOf(value) << " | `" << cell(compact(value)) << "` |\n";
}

void describeType(std::ostream& out, const MvnPluginInfo& type) {
    out << "\n<a id=\"" << anchorOf(type.typeId) << "\"></a>\n\n### `" << type.typeId << "`: " << cell(type.displayName)
        << "\n\n";
    if (!type.category.empty())
        out << "Category: " << cell(type.category) << ".\n\n";

    Testing::ModuleRig rig(Mvn::registerModuleTypes, type.typeId, {.settings = "{}"});
    describeLevels(out, rig.module());
    describeParameters(out, rig.module());
    const mvnjson::value settings = rig.state().get("pluginSettings");
    describeSettings(out, settings);

    // A program without "pluginSettings" at all is an older one, which some types read otherwise.
    const mvnjson::value absent = settingsOf(type, {});
    std::vector<std::string> differences;
    for (const auto& [key, value] : absent.asObject()) {
        if (const mvnjson::value* given = settings.find(key); !given || !(*given == value))
            differences.push_back("`" + key + "` is `" + cell(compact(value)) + "`");
    }
    if (!differences.empty()) {
        out << "\nWhen the module has no \"pluginSettings\" at all, ";
        for (std::size_t i = 0; i < differences.size(); ++i)
            out << (i == 0 ? "" : i + 1 == differences.size() ? " and " : ", ") << differences[i];
        out << ".\n";
    }
}

std::vector<std::string> parameterNamesOf(const Fendrel::InternalPlugin& module) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::max(module.getNumParameters(), 0)));
    for (int index = 0; index < module.getNumParameters(); ++index)
        names.push_back(module.getParameterName(index));
    return names;
}

/// Some of the instrument's parameters serve only a product that is an effect.
void describeInstrument(std::ostream& out) {
    std::vector<std::string> inSynth;
    {
        const Testing::InstrumentRig synth({.registerTypes = Mvn::registerModuleTypes});
        inSynth = parameterNamesOf(*synth.operator->());
    }
    const Testing::InstrumentRig effect(
        {.description = R"({"isSynth": false})", .registerTypes = Mvn::registerModuleTypes});
    out << "\n## The instrument and its layers\n\n### `" << Mvn::MvnInstrument::kTypeId
        << "`: the instrument\n\nIts parameters are the ones that a program's \"parameters\" hold, here as in a "
           "product that is an effect (\"isSynth\": false).\n\n";
    describeParameters(out, *effect.operator->());

    const std::vector<std::string> inEffect = parameterNamesOf(*effect.operator->());
    std::vector<std::string> differences;
    for (std::size_t index = 0; index < inEffect.size() && index < inSynth.size(); ++index) {
        if (inEffect[index] != inSynth[index])
            differences.push_back(std::to_string(index) + " is \"" + cell(inSynth[index]) + "\"");
    }
    if (!differences.empty()) {
        out << "\nIn a product that is an instrument, parameter ";
        for (std::size_t i = 0; i < differences.size(); ++i)
            out << (i == 0 ? "" : i + 1 == differences.size() ? " and " : ", ") << differences[i];
        out << ".\n";
    }
}

/// The two kinds that no factory makes: the instrument, which holds everything, and its layers.
void describeStructure(std::ostream& out) {
    describeInstrument(out);

    Testing::InstrumentRig rig({.registerTypes = Mvn::registerModuleTypes});
    Mvn::MvnLayer& layer = *rig->addLayer("layer");
    out << "\n### `" << layer.getTypeId() << "`: " << cell(layer.getDisplayName()) << "\n\n";
    describeParameters(out, layer);
    mvnjson::value state(mvnjson::Kind::Object);
    layer.getState(state);
    describeSettings(out, state.get("pluginSettings"));
}

std::string reference() {
    Mvn::PluginFactory factory;
    Mvn::registerModuleTypes(factory);
    const std::vector<const MvnPluginInfo*> types = factory.getTypes();
    std::set<std::string> anchors;
    for (const MvnPluginInfo* type : types) {
        if (!anchors.insert(anchorOf(type->typeId)).second)
            throw std::logic_error("Two types have the anchor " + anchorOf(type->typeId));
    }

    std::ostringstream out;
    out << "# Module reference\n\n"
        << "The " << types.size() << " types of module that content can name, as a new module has them. A preset names "
        << "a type by its id, and stores parameters by index as values from 0 to 1; \"shows\" is the text of the "
        << "default value. Settings are the members of the module's \"pluginSettings\", and a missing one takes the "
        << "default. The processing levels are those that the module's \"processingLevel\" may choose: 0 gives it a "
        << "voice for each note, 1 and 2 one voice, 2 after those of level 1. See [file formats](file-formats.md) for "
        << "where modules go.\n\n"
        << "This page is made from the registry; do not edit it. After a change to a module, run `" << kRegenerate
        << "`.\n";

    for (const KindSection& section : kSections) {
        out << "\n## " << section.heading << "\n\n| type id | name | category |\n|---|---|---|\n";
        for (const MvnPluginInfo* type : types) {
            if (type->kind == section.kind)
                out << "| [`" << type->typeId << "`](#" << anchorOf(type->typeId) << ") | " << cell(type->displayName)
                    << " | " << cell(type->category) << " |\n";
        }
        for (const MvnPluginInfo* type : types) {
            if (type->kind == section.kind)
                describeType(out, *type);
        }
    }
    describeStructure(out);
    return out.str();
}

int usage() {
    std::cerr << "usage: module_reference FILE          writes the reference\n"
                 "       module_reference --check FILE  fails when FILE is not what it would write\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool check = !arguments.empty() && arguments[0] == "--check";
    if (arguments.size() != (check ? 2u : 1u))
        return usage();
    const std::string& path = arguments.back();

    try {
        const std::string text = reference();
        if (check) {
            std::ifstream file(path, std::ios::binary);
            const std::string committed{std::istreambuf_iterator<char>(file), {}};
            if (committed == text)
                return 0;
            std::cerr << path << " is not what the registry gives. Run `" << kRegenerate << "` and commit it.\n";
            return 1;
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
        if (file.flush())
            return 0;
        std::cerr << "Could not write " << path << "\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
    }
    return 1;
}
