// The instrument as the product's scripts see it.

#include "engine/modules/instrument/MvnInstrument.h"

#include "engine/modules/instrument/InstrumentPresets.h"
#include "engine/modules/instrument/ModuleGraph.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/MvnProject.h"
#include "engine/project/parameters/ParametersDefinition.h"
#include "engine/script/Class.h"

namespace Mvn {
namespace {

using ScriptClass = mvnbind::Class<MvnInstrument>;
using AddOperation = MvnPlugin* (MvnPluginsContainer::*)(const std::string&, const std::string&);

// The definition belongs to the project, so the bindings below reach it through the instrument on
// each call and hold no reference of their own.
const ParametersDefinition& hostParametersOf(const MvnInstrument& instrument) {
    return instrument.getProject().getParametersDefinition();
}

/// Never replaces a module: a uid that is taken gets underscores.
MvnPlugin* addToInstrument(MvnInstrument& instrument, AddOperation add, const std::string& typeId,
                           const std::string& uid) {
    // The module is added without a uid and renamed afterwards, so the requested uid never reaches
    // the add operation. An empty request keeps the uid that the container gave.
    MvnPlugin* const added = (instrument.*add)(typeId, {});
    if (added && !uid.empty()) {
        // The lock lasts for the renaming only and is released before the module is returned.
        const auto edit = added->lockForEdit();
        added->setUid(uid);
    }
    // Null when the container added nothing, for which the renaming is skipped too.
    return added;
}

/// The method that adds to the layer with the given uid or, without one, to the instrument. Its result is a
/// `Kind`, because that decides which members the script object has.
template <typename Kind>
auto adder(AddOperation add) {
    // The operation is captured by value, because the lambda is called long after adder has
    // returned.
    return [add](MvnInstrument& instrument, const std::string& typeId, const std::string& uid,
                 const std::string& layerUid) -> Kind* {
        // The casts are unchecked, so each binding has to pair Kind with the operation that
        // creates that kind, as MvnOsc with addOscillator.
        if (layerUid.empty())
            return static_cast<Kind*>(addToInstrument(instrument, add, typeId, uid));
        // A layer uid that finds no layer gives null. The module does not fall back to the
        // instrument.
        MvnLayer* const layer = instrument.findModuleAs<MvnLayer>(layerUid);
        // Unlike the instrument's case, the layer's own operation receives the uid directly,
        // without the renaming step.
        return layer ? static_cast<Kind*>((layer->*add)(typeId, uid)) : nullptr;
    };
}

// T is deduced from the setter, so the script's value arrives in the very type that the setter
// takes.
template <typename T>
auto userSetter(void (UserSettings::*set)(T)) {
    // Scripts write through the user settings and never straight into the tuning or the
    // performance values that the getters read.
    return [set](MvnInstrument& instrument, T value) { (instrument.getUserSettings().*set)(value); };
}

// Reads one live performance value. The member is chosen when the API is bound, the instrument
// when a script asks.
template <typename T>
auto performanceGetter(Fendrel::Relaxed<T> Performance::*member) {
    return [member](MvnInstrument& instrument) { return (instrument.performance.*member).get(); };
}

// Names of single parameters come from the instrument itself, while groups are looked up in the
// project's definition.
void bindHostParameters(ScriptClass& scriptClass) {
    scriptClass.method("getParameterName", &MvnInstrument::getHostParameterName)
        .method("getParameterGroupName",
                [](MvnInstrument& self, int group) { return hostParametersOf(self).getGroupName(group); })
        .method("getParameterGroup",
                [](MvnInstrument& self, int index) { return hostParametersOf(self).getGroupIndex(index); })
        .method("saveParamsState", [](MvnInstrument& self) { self.getPresets().saveParamsState(); });
}

// The lookups share one template, and its argument decides which members the script sees on the
// result. A module fetched by getModule is therefore only a plain MvnPlugin to the script, even if
// it is an oscillator.
void bindModules(ScriptClass& scriptClass) {
    scriptClass.method("getModule", &MvnInstrument::findModuleAs<MvnPlugin>)
        .method("getModulator", &MvnInstrument::findModuleAs<MvnModulator>)
        .method("getOscillator", &MvnInstrument::findModuleAs<MvnOsc>)
        .method("getEffect", &MvnInstrument::findModuleAs<MvnEffect>)
        .method("getMidiPlayer", &MvnInstrument::findModuleAs<MvnMidiPlayer>)
        .method("getUtility", &MvnInstrument::findModuleAs<MvnUtility>)
        .method("getLayer", &MvnInstrument::findModuleAs<MvnLayer>)
        .method("removeModule", &MvnInstrument::removeModule)
        .method("addOscillator", adder<MvnOsc>(&MvnPluginsContainer::addOscillator))
        .method("addEffect", adder<MvnEffect>(&MvnPluginsContainer::addEffect))
        .method("addModulator", adder<MvnModulator>(&MvnPluginsContainer::addModulator))
        .method("addMidiPlayer", adder<MvnMidiPlayer>(&MvnPluginsContainer::addMidiPlayer))
        .method("addUtility",
                [](MvnInstrument& self, const std::string& typeId, const std::string& uid) {
                    // There is no layer uid among the arguments, so a utility goes to the
                    // instrument in every case.
                    return addToInstrument(self, &MvnPluginsContainer::addUtility, typeId, uid);
                })
        .method("addLayer", [](MvnInstrument& self, const std::string& /*typeId*/, const std::string& uid) {
            // The type id is accepted and ignored, which keeps the uid second as in the other add
            // methods: addLayer("x", "L2") asks for a layer "L2".
            return self.addLayer(uid);
        });
}

void bindProductAndPreset(ScriptClass& scriptClass) {
    // Tags and stash are bound as the instrument's own members. The rest are computed by a getter
    // at each access and have no setter here, so a script cannot assign another project or preset
    // source.
    scriptClass.property("project", [](MvnInstrument& self) { return &self.getProject(); })
        .field("tags", &MvnInstrument::tags)
        .property("numParameters", [](MvnInstrument& self) { return hostParametersOf(self).getNumParameters(); })
        .property("numParameterGroups", [](MvnInstrument& self) { return hostParametersOf(self).getNumGroups(); })
        .field("stash", &MvnInstrument::stash)
        .property("currentPresetSourceProject", [](MvnInstrument& self) { return self.currentPresetSourceProject; })
        .property("currentPresetExpansion", [](MvnInstrument& self) {
            return const_cast<MvnExpansion*>(self.getPresets().currentPresetExpansion); // Scripts know no const.
        });
}

void bindTuning(ScriptClass& scriptClass) {
    // These getters ask the tuning that is in effect, whereas the setters below go to the user
    // settings. Only the lock is both read from and written to the settings.
    const auto name = [](MvnInstrument& self) { return self.getTuning().getName(); };
    const auto baseNote = [](MvnInstrument& self) { return self.getTuning().getBaseNote(); };
    const auto baseFrequency = [](MvnInstrument& self) { return self.getTuning().getBaseFrequency(); };
    const auto isLocked = [](MvnInstrument& self) { return self.getUserSettings().isTuningLocked(); };

    // The description has a getter alone. The master fine tune is read from the performance
    // values, not from the tuning object.
    scriptClass.property("tuningScale", name, userSetter(&UserSettings::setTuningScale))
        .property("tuningDescription", [](MvnInstrument& self) { return self.getTuning().getDescription(); })
        .property("tuningBaseNote", baseNote, userSetter(&UserSettings::setTuningBaseNote))
        .property("tuningBaseFrequency", baseFrequency, userSetter(&UserSettings::setTuningBaseFrequency))
        .property("tuningLocked", isLocked, userSetter(&UserSettings::setTuningLocked))
        .property("masterFineTune", performanceGetter(&Performance::masterFineTune),
                  userSetter(&UserSettings::setMasterFineTune));
}

void bindBend(ScriptClass& scriptClass) {
    const auto isLocked = [](MvnInstrument& self) { return self.getUserSettings().isBendLocked(); };

    // As with the tuning, the bend range and steps are read from the performance values and
    // written through the user settings, so a new property of this kind needs both ends.
    scriptClass.property("bendUp", performanceGetter(&Performance::bendUp), userSetter(&UserSettings::setBendUp))
        .property("bendDown", performanceGetter(&Performance::bendDown), userSetter(&UserSettings::setBendDown))
        .property("bendLocked", isLocked, userSetter(&UserSettings::setBendLocked))
        .property("bendSteps", performanceGetter(&Performance::bendSteps), userSetter(&UserSettings::setBendSteps));
}

} // namespace

void MvnInstrument::bindScriptApi(mvnbind::Context& context) {
    // Scripts that list the members find them in this order: the methods, then the properties.
    ScriptClass scriptClass(context);
    // The first two helpers add methods only and the other three add fields and properties only. A
    // method added in one of the last three would come after properties and break the order that
    // scripts list.
    bindHostParameters(scriptClass);
    bindModules(scriptClass);
    bindProductAndPreset(scriptClass);
    bindTuning(scriptClass);
    bindBend(scriptClass);
}

} // namespace Mvn
