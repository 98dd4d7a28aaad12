// What all engine items share: their script classes, and how they outlast the modules that they show.
#include "engine/base/json/Parser.h"
#include "engine/modules/core/MvnPlugin.h"
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using testing::HasSubstr;

struct EngineItems : testing::Test, ScriptedEditor {};

// Takes each class through the lives that a script can give an item: refreshed or destroyed
// without ever being added, destroyed right after it was added, and kept. The arguments 1 and 2
// are there for XYPad, which needs two integers after its name; the other constructors get them as
// well. The script logs only mismatches, so an empty log means success.
TEST_F(EngineItems, ScriptsBuildEveryClassOnItsBase) {
    open(R"(
        var bases = {VuLed: Object, VuMeter: Object, Keyboard: Object, Pad: Panel, Modwheel: Knob, Pitchwheel: Knob,
                     Waveform: Object, XYPad: Panel, MidiInputLed: Button, MidiLearnButton: Button};
        var global = this;
        function make(name) { return new global[name](name, 1, 2); }
        for (var name in bases) {
            make(name).refresh();
            make(name).destroy();
            add(make(name)).destroy();
            var item = add(make(name));
            if (!(item instanceof bases[name]) || item.className !== name) log(name);
        })");
    // The kept items now go through a tick and a paint, with the destroyed ones already gone from
    // the window.
    tick();
    ui.paint();
    EXPECT_EQ(takeLog(), Lines{});

    // The texts only need to be part of the message. Arguments count from 0, so XYPad with one
    // number lacks argument 2, and a property's setter reports its value as argument 0. A
    // prototype and a destroyed item fail alike, since neither has a native object behind it.
    const ScriptCase errors[] = {
        {"VuMeter('c')", "Constructor must be called with new T()."},
        {"new VuMeter(5)", "Argument 0: expected string, got number"},
        {"new XYPad('c', 1)", "Argument 2: expected int32_t, got undefined"},
        {"new XYPad(7, 'a', 2)", "Argument 1: expected int32_t, got string"},
        {"new VuMeter('c').peak = 1", "Property does not have getter or setter."},
        {"new Keyboard('c').notifyNotes = 1", "Argument 0: expected bool, got number"},
        {"VuMeter.prototype.peak", "Invalid native object for 'this'"},
        {"var gone = add(new Waveform('c')); gone.destroy(); gone.zoom", "Invalid native object for 'this'"},
    };
    for (const ScriptCase& error : errors)
        EXPECT_THAT(evaluate(error.code), HasSubstr(error.expected)) << error.code;
}

TEST_F(EngineItems, EveryScriptObjectOffersTheMembersThatContentUses) {
    // Ends with a space so that more names can follow. Where none do, the split yields an empty
    // last name; lacking keeps it as missing, but it joins to an empty text, so the check still
    // passes.
    const std::string common = "className value getValue setValue setValueAutomated defaultValue acceptDrop wantIdle "
                               "wantAutomationNotifications wantDeleteNotifications wantChangesNotifications alpha "
                               "visible mouseEnabled vstParameter vstParameterOffset x y width height xcenter ycenter "
                               "variant userData isCommandDown isShiftDown isAltDown addTimer removeTimer destroy "
                               "getParent toFront click rightClick setModal clearModal refresh openFile "
                               "getClipboardText startDrag toFrameX toFrameY getProperty ";
    const std::string knob =
        "secondaryArcStart secondaryArcEnd arcLineWidth secondaryArcLineWidth notifyOnEndEditOnly knobMode";
    const std::string text = "text editText getStringWidth ";
    // Starts with a space, unlike the lists above, because it is put last and after a name that
    // has none behind it.
    const std::string containers = " addView removeView removeAll";
    // Pairs a script expression that yields the object with the names it must offer. Members
    // beyond the list are not reported, so a new one has to be added here to be covered.
    const std::pair<const char*, std::string> objects[] = {
        {"new Panel('a')", common + "registerView" + containers},
        {"new Button('a', -1)", common},
        {"new KickButton('a', -1)", common},
        {"new Fader('a', -1)", common},
        {"new Knob('a', -1)", common + knob},
        {"new TextBox('a', -1)", common + text},
        {"new DropDown('a', -1)", common + text +
                                      "addEntry getEntry clearEntries numEntries current currentValue prefix "
                                      "separators menuButton editButton numItemsPerColumn"},
        {"new ParameterDisplayer('a', -1)", common + text + "showRawValue"},
        {"new Canvas('a', -1)",
         common + text +
             "setFillColor setFrameColor setTextColor setLineWidth setAntialiasMode setFillEvenOdd drawLine drawRect "
             "drawEllipse drawText drawBitmap startPath startTextPath endPath beginSubpath addLine addBezierCurve "
             "addRect addRoundedRect addEllipse addArc closeSubpath drawPath fillPath fillPathLinearGradient "
             "fillPathRadialGradient setScale translate rotate popTransform createGradient blur setPersistenceAmount"},
        {"new ScrollingPanel('a')",
         common + "setContainerSize hasHorizontalScrollbar hasVerticalScrollbar horizontalScroll verticalScroll" +
             containers},
        {"new TabbedPanel('a')", common + "addTab getTab numTabs activeTab" + containers},
        {"window", common +
                       "registerView refreshControls getControls showFileSelector defaultWantChangesNotifications "
                       "initialWidth initialHeight" +
                       containers},
        {"new VuLed('a')", common},
        {"new VuMeter('a')", common + "provider channel peak peakDb peakHold peakHoldDb peakHoldTime"},
        {"new Keyboard('a')", common + "findPadByNote notifyNotes"},
        {"new Pad('a')", common + "note internalPad activeBackground useAlphaVelocity" + containers},
        {"new Modwheel('a')", common + knob},
        {"new Pitchwheel('a')", common + knob},
        {"new Waveform('a')", common + "scroll zoom scalingFactor sampleSource currentWaveform numWaveforms "
                                       "getWaveformName setSample getSample shiftSamples activeAreaStart activeAreaEnd "
                                       "numSamples canvasWidth canvasHeight canvasX canvasY toY fromY currentDeformer "
                                       "numDeformers getDeformerName deformStart deformMove deformEnd playHead"},
        {"new XYPad('a', 1, 2)", common + "hotspot valueX valueY addVertex removeVertex setBitmap" + containers},
        {"new MidiInputLed('a')", common},
        {"new MidiLearnButton('a')", common},
        {"plugin.getModule('pad')", "triggerNote trigger getQmodValue setQmodValue"},
        {"plugin.getModule('arp')", "restart quantize getNumSteps setStepEntryQmod getStepEntryQmod "
                                    "setStepEntryParameter getStepEntryParameter wantStepProgress step"},
        {"plugin.getModule('drawn')",
         "clear smooth normalize fractalize randomize surpriseMe getStepValue setStepValue "
         "drawStart drawMove drawEnd"},
        {"plugin.getModule('macro')", "controlTypes controlSteps"},
    };
    // Provides the uids pad, arp, drawn and macro, which the plugin.getModule entries of the table
    // ask for.
    content.writePreset("Init.mvnp", R"({"midiPlayers": [{"path": "@MidiPadPlayer", "uid": "pad"},
                                                         {"path": "@MidiStepAnimator", "uid": "arp"}],
                                         "mods": [{"path": "lFreeDrawStepper", "uid": "drawn"},
                                                  {"path": "lMAC", "uid": "macro"}]})");
    // The in operator also finds members inherited from a prototype, and it does not read them, so
    // no getter runs. The missing names are returned as text, which lets a failure print them.
    open("function lacking(object, members) {"
         "    return members.split(' ').filter(function(name) { return !(name in object); }).join(' ');"
         "}");
    for (const auto& [object, members] : objects)
        EXPECT_EQ(evaluate("lacking(" + std::string(object) + ", '" + members + "')"), "") << object;
}

// Items name their modules by uid and have to cope when the object behind a uid is replaced or
// removed. The steps build on each other: both ways of loading replace the modules, then the
// filter goes, and finally the layer goes while scripts are naming it again.
TEST_F(EngineItems, ViewsLetGoOfModulesAndFindTheirSuccessors) {
    content.writePreset("Init.mvnp", R"({"layers": [{"path": "@MvnLayer", "uid": "layer"}],
                                         "fxs": [{"path": "@SVF", "uid": "filter"}]})");
    open(R"(var meter = add(new VuMeter('m')), wave = add(new Waveform('w'), 0, 0, 100, 50);
            meter.provider = 'layer';
            wave.sampleSource = 'filter';)");
    // The tick, the refresh and the paint make both views use their modules before they are
    // described, so a hold on a deleted module would come to light here. The result is the meter's
    // provider and the number of samples, such as "layer,256".
    const auto showAndDescribe = [this] {
        tick();
        evaluate("wave.refresh()");
        ui.paint();
        return evaluate("[meter.provider, wave.numSamples].join()");
    };
    // Looks the layer up on each call, because a load puts a new object in its place. It is also
    // false when there is no such layer.
    const auto isLayerMetered = [this] {
        auto* const layer = dynamic_cast<Fendrel::VuMeterProviderInterface*>(engine().findModule("layer"));
        return layer != nullptr && layer->getVuMeterProvider()->isEnabled();
    };
    EXPECT_EQ(showAndDescribe(), "layer,256");

    for (const char* const load : {"preset", "host state"}) {
        SCOPED_TRACE(load);
        // Keeps the script object of the old filter, so that the comparison after the load can
        // prove that the module was replaced. Without a replacement, the views would pass without
        // having to find a successor.
        evaluate("var before = plugin.getModule('filter'); plugin.saveQuickSlotPreset('A')");
        // Comparing through string_view compares the characters; two plain pointers would be
        // compared by address. The other branch hands the host's own saved state back to the
        // plugin.
        if (load == std::string_view("preset"))
            evaluate("plugin.loadQuickSlotPreset('A')");
        else
            host->setChunk(host->chunk());
        EXPECT_EQ(evaluate("before === plugin.getModule('filter')"), "false");
        EXPECT_EQ(showAndDescribe(), "layer,256");
        EXPECT_TRUE(isLayerMetered());
    }

    // Only the filter goes, so the waveform drops to 0 samples while the meter stays on its layer.
    evaluate("plugin.removeModule('filter')");
    EXPECT_EQ(showAndDescribe(), "layer,0");

    // Named when it is about to go, also by a meter that is too young to have been warned.
    const auto renaming = engine().getPluginEvents().modulesWillBeDeleted.subscribe([&] {
        // Runs from within the removal of the layer further down, while the layer can still be
        // found. The assignment works from right to left, first on the old meter and then on the
        // young one, and neither may switch the layer's metering on again.
        evaluate("var young = add(new VuMeter('m')); young.provider = meter.provider = 'layer'");
        EXPECT_FALSE(isLayerMetered());
    });
    evaluate("plugin.removeModule('layer')");
    // Once the layer is gone, both meters have dropped its name, although it was assigned during
    // the removal.
    EXPECT_EQ(showAndDescribe(), ",0");
    EXPECT_EQ(evaluate("young.provider"), "");
}

// The filter sits inside its owner's customFeedbackPlugin and not in the list of effects, yet
// sampleSource finds it by its uid.
TEST_F(EngineItems, WaveformFollowsAFeedbackFilterThroughItsOwnersProgramLoad) {
    content.writePreset("Init.mvnp", R"({"fxs": [{"path": "@Gain", "uid": "owner",
                                                  "customFeedbackPlugin": {"path": "@SVF", "uid": "filter"}}]})");
    open("var wave = add(new Waveform('w'), 0, 0, 100, 50); wave.sampleSource = 'filter';");
    ASSERT_EQ(evaluate("wave.numSamples"), "256");

    // A reference is enough here, because the program loads exchange the nested plugin and not the
    // owner.
    Mvn::MvnPlugin& owner = *engine().findModule("owner");
    // The new filter has another type but the same uid, so a refresh finds it under the unchanged
    // sampleSource.
    owner.setProgramState(mvnjson::parseOrNull(R"({"customFeedbackPlugin": {"path": "@TRF", "uid": "filter"}})"), true);
    EXPECT_EQ(evaluate("wave.refresh(); wave.numSamples"), "256");
    // A state without customFeedbackPlugin takes the filter away, and the same source name then
    // yields no samples.
    owner.setProgramState(mvnjson::parseOrNull("{}"), true);
    EXPECT_EQ(evaluate("wave.refresh(); wave.numSamples"), "0");
}

} // namespace
