/*
 * Runs the editor against a fake host and checks the audio and MIDI settings panel, from its popup
 * button to the messages it sends back. The fixture answers the host requests from its text
 * members and parses each settings message into sent. openPanel clears sent just before the click
 * that opens the panel, so corrections sent while opening are still seen. The helpers find the
 * controls by their place among the panel's children, so the Child enum must keep that order.
 */
#include "engine/base/json/Parser.h"
#include "gui/widgets/skinned/TextVectorBox.h"
#include "platform/kit/controls/MenuPanel.h"
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using Kit::Point;
using testing::ElementsAre;
using testing::IsEmpty;

const std::string kSkin = R"(
ioPopupButton.backgroundBitmap = button.png
ioPopupButton.position = 5x5
ioPopupButton.hasHover = false
ioConfigPanel.size = 300x260
ioConfigPanel.backgroundColor = #303038
ioConfigPanel.borderColor = #FFFFFF
ioConfigPanel.borderWidth = 2
ioConfigPanel.radius = 8
ioConfigPanel.closeButton.template = ioPopupButton
ioConfigPanel.closeButton.position = 270x10
box.size = 204x20
box.backgroundColor = #101014
box.backgroundColor.hover = #0000FF
box.borderColor = #C0C0C0
box.borderColor.hover = #FFFFFF
box.text = ?
ioConfigPanel.midiInDevicesList.template = box
ioConfigPanel.midiInDevicesList.position = 20x20
ioConfigPanel.sampleRate.template = box
ioConfigPanel.sampleRate.position = 20x50
ioConfigPanel.audioDevicesList.template = box
ioConfigPanel.audioDevicesList.position = 20x80
ioConfigPanel.bufferSize.template = box
ioConfigPanel.bufferSize.position = 20x110
ioConfigPanel.bufferSize.fillColor = #4080C0
ioConfigPanel.bufferSize.textColor = #FFFFFF
ioConfigPanel.tempo.template = box
ioConfigPanel.tempo.position = 20x140
)";

/// The panel's children, in order.
enum Child { kClose, kMidi, kRate, kDevice, kBuffer, kTempo };

// Inside the popup button, which the skin puts at 5x5 and the bitmap makes 20 pixels wide and
// high.
constexpr Point kPopupButton{10, 10};

mvnjson::value json(std::string_view text) {
    return mvnjson::parseOrNull(text);
}

/// The editor in a standalone host that answers from fixed texts. An empty text is no answer.
struct IoPanel : testing::Test, ScriptedEditor {
    IoPanel() {
        content.write("ui/button.png", makeFilmstrip({20, 20}, {kRed, kGreen})->toPng());
        // The lambda reads the members at the time of each request, so a test can change an answer
        // while the editor is open.
        settings.intercept = [this](const Host::Request& request) -> std::optional<std::intptr_t> {
            if (request.opcode == audioMasterCanDo && static_cast<const char*>(request.ptr) == kCapability)
                return capabilityAnswer;
            if (request.opcode == audioMasterVendorSpecific && request.index == fourCharCode("MVN?"))
                return answer(request);
            return std::nullopt;
        };
    }
    // The host goes first because its requests end up in members of this struct, which would
    // otherwise be destroyed before it.
    ~IoPanel() override { host.reset(); }

    std::intptr_t answer(const Host::Request& request) {
        // This request carries settings from the panel to the host. They are recorded before the
        // editor may close, so a test can still check them afterwards.
        if (request.value == fourCharCode("mvn5")) {
            sent.push_back(json(static_cast<const char*>(request.ptr)));
            if (closesOnApply)
                closeEditor();
            return 0;
        }
        const std::string& text = request.value == fourCharCode("mvn1")   ? midiInputs
                                  : request.value == fourCharCode("mvn3") ? devices
                                                                          : hostSettings;
        // Counts only the requests for the settings, not those for the two lists.
        numSettingsQueries += request.value == fourCharCode("mvn4");
        // Returning 0 without touching the pointer is how this host declines to answer.
        if (text.empty())
            return 0;
        *static_cast<const char**>(request.ptr) = text.c_str();
        // The caller gets a pointer into the member string, so the text must not be replaced while
        // an answer is being read.
        return fourCharCode("MVN!");
    }

    /// Closes the panel before it, if any.
    void openPanel() {
        // The host outlives a closed editor, so a test that closes the editor has to call
        // openEditor itself before it comes here again.
        if (!host)
            open("", kSkin);
        if (panel() != nullptr)
            ui.click(pointIn(kClose));
        sent.clear();
        ui.click(kPopupButton);
    }
    void openPanel(std::string settingsText) {
        hostSettings = std::move(settingsText);
        openPanel();
    }

    // Null when no modal view is open, which is how the tests tell that the panel is closed.
    Kit::Container* panel() { return dynamic_cast<Kit::Container*>(ui.frame().getModalView()); }
    // Needs an open panel, and at() throws if the panel has fewer children than expected.
    Kit::View& child(Child which) { return *panel()->getChildren().at(which); }
    // A point 10 pixels in from the child's top left corner, in frame coordinates.
    Point pointIn(Child which) { return child(which).toFrame(child(which).getBounds().topLeft()) + Point{10, 10}; }
    Fendrel::Slider& slider() { return dynamic_cast<Fendrel::Slider&>(child(kBuffer)); }
    /// Where the mouse gives the slider this value.
    Point sliderAt(double value) { return pointIn(kBuffer) + Point{200 * value - 8, 0}; }

    std::string textOf(Child which) {
        return which == kBuffer ? slider().getCaption() : dynamic_cast<Fendrel::TextVectorBox&>(child(which)).getText();
    }
    Lines texts() { return {textOf(kMidi), textOf(kRate), textOf(kDevice), textOf(kBuffer), textOf(kTempo)}; }

    /// `place` counts the enabled entries only.
    void choose(Child list, int place) {
        // The choice has to be prepared before the click, because the click is what opens the
        // menu.
        ui.chooseInMenu({place});
        ui.click(pointIn(list));
    }
    /// The first of a menu's rows that shows a check mark, or -1.
    int findCheckedRow(Child list, int numRows) {
        const Point corner = pointIn(list);
        int checked = -1;
        ui.inMenu([&] {
            // Going from the last row up leaves the first checked row in the variable.
            for (int row = numRows - 1; row >= 0; --row) {
                const int x = static_cast<int>(corner.x);
                const int y = static_cast<int>(corner.y + (row + 0.5) * Kit::MenuPanel::kRowHeight);
                // Compares a pixel where a check mark would be with one beside it in the same row.
                // They differ only if something is drawn there.
                if (ui.pixel(x + 11, y + 2) != ui.pixel(x + 3, y + 2))
                    checked = row;
            }
        });
        ui.click(corner);
        return checked;
    }
    void enterTempo(std::string_view text, Kit::Key lastKey = Kit::Key::Return) {
        ui.click(pointIn(kTempo));
        // Selects the old text, so that the typed text replaces it.
        ui.type("a", Kit::kControl);
        ui.type(text);
        ui.key(lastKey);
    }
    void resetAudioEngine() {
        // The first entry of the popup button's right-click menu resets the audio engine. As in
        // choose, it is picked before the click.
        ui.chooseInMenu({0});
        ui.click(kPopupButton, Kit::kRightButton);
    }

    static constexpr std::string_view kCapability = "isMvnHost";
    std::intptr_t capabilityAnswer = 1;
    // The empty name keeps its place in the count: Pads is input 2 although the menu shows it
    // second.
    std::string midiInputs = R"(["Keys", "", "Pads", "Drums"])";
    // The odd entries matter. Device 8 has no usable name, Rack lists a rate that is text and one
    // written as 96000.0, and Odd has no id and an odd number of outputs.
    std::string devices = R"([{"id": 7, "name": "Built-in", "sr": [44100, 48000]},
                              {"id": 8, "name": 5},
                              {"id": 9, "name": "Rack", "nout": 6, "sr": [48000, "x", 96000.0]},
                              {"name": "Odd", "nout": 5, "sr": [192000, 88200]}])";
    // The driver member means nothing to the panel and is here to show that it comes back
    // unchanged.
    std::string hostSettings = R"({"audioOut": 7, "sampleRate": 48000, "bufferSize": 256, "tempo": 90.5,
                                   "internalMidiIn": 2, "driver": {"modes": [1, "two"]}})";
    // Makes the host close the editor from inside the settings message, while the panel's own code
    // is still running.
    bool closesOnApply = false;

    int numSettingsQueries = 0;
    std::vector<mvnjson::value> sent;
};

TEST_F(IoPanel, HasNoButtonInOtherHosts) {
    for (const int refusal : {0, -1}) {
        capabilityAnswer = refusal;
        openPanel();
        EXPECT_EQ(panel(), nullptr);
        EXPECT_NE(ui.pixel(10, 10), kRed);
        // Without a host the next openPanel builds a new one, which is asked about its capability
        // again.
        host.reset();
    }
}

TEST_F(IoPanel, OpensOnReleaseInTheMiddleAndCloses) {
    open("", kSkin);
    EXPECT_EQ(ui.pixel(10, 10), kRed);
    ui.click(kPopupButton, Kit::kMiddleButton);
    // A right click opens a menu and not the panel. Nothing is chosen in it here.
    ui.click(kPopupButton, Kit::kRightButton);
    ui.press(kPopupButton);
    EXPECT_EQ(ui.pixel(10, 10), kGreen);
    EXPECT_EQ(panel(), nullptr);
    // The release counts even far away from the button, as long as the press was on it.
    ui.moveTo({390, 290});
    ui.release();

    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->getBounds(), Kit::Rect::at({50, 20}, {300, 260}));
    EXPECT_THAT(texts(), ElementsAre("Pads", "48000", "Built-in", "256", "90.50"));
    // The slider is logarithmic from 64 to 2048, five doublings. 256 is two doublings up, so 2 / 5
    // = 0.4.
    EXPECT_FLOAT_EQ(slider().getValue(), 0.4f);
    EXPECT_EQ(numSettingsQueries, 2);
    EXPECT_EQ(ui.pixel(200, 250), (Kit::Color{0x30, 0x30, 0x38}));
    ui.moveTo(pointIn(kRate));
    EXPECT_EQ(ui.pixel(80, 80), kBlue);

    const Kit::Ref<Kit::View> closed = panel();
    ui.click(pointIn(kClose));
    EXPECT_EQ(panel(), nullptr);
    // The one reference left is the test's own, so nothing in the editor keeps a closed panel
    // alive.
    EXPECT_EQ(closed->getReferenceCount(), 1);
    EXPECT_THAT(sent, IsEmpty());
    EXPECT_THAT(takeEdits(), IsEmpty());
}

TEST_F(IoPanel, HoldsOnlyItsCloseButtonWithoutValidSettings) {
    for (const char* text : {"", R"({"audioOut": 7, "sampleR)"}) {
        openPanel(text);
        EXPECT_EQ(panel()->getChildren().size(), 1u) << text;
    }
}

TEST_F(IoPanel, ShowsWhatItCanMakeOfTheSettings) {
    const std::string noMidi = "Select Midi device";
    const std::string noDevice = "Select Audio device";
    // MIDI input, sample rate and device must be whole numbers in the text: 0.0, 48000.0 and 7.0
    // count as not given. Buffer size and tempo take either kind. Input 4 is past the end of the
    // list, and audioOut 0 finds the device that has no id.
    const std::pair<const char*, Lines> cases[] = {
        {"null", {noMidi, "44100", noDevice, "512", "120.00"}},
        {R"({"internalMidiIn": 0.0, "sampleRate": 48000.0, "audioOut": 7.0, "bufferSize": 96.0, "tempo": 100})",
         {noMidi, "44100", noDevice, "96", "100.00"}},
        {R"({"internalMidiIn": 4, "audioOut": 8, "bufferSize": "64", "tempo": true})",
         {noMidi, "44100", noDevice, "512", "120.00"}},
        {R"({"internalMidiIn": 3, "audioOut": 9, "sampleRate": 96000, "bufferSize": -1})",
         {"Drums", "96000", "Rack", "-1", "120.00"}},
        {R"({"audioOut": 0, "firstChannel": 2, "sampleRate": 88200, "bufferSize": 8192})",
         {noMidi, "88200", "Odd (3/4)", "8192", "120.00"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        openPanel(text);
        EXPECT_EQ(texts(), expected);
        // Sizes such as -1 and 8192 are shown as they are, but the slider itself stays within its
        // range.
        EXPECT_TRUE(slider().getValue() >= 0 && slider().getValue() <= 1);
        EXPECT_THAT(sent, IsEmpty());
    }
}

TEST_F(IoPanel, OffersNothingWithoutTheHostsLists) {
    midiInputs = devices = "";
    openPanel();
    // The rates come from the chosen device, so without a device list that menu has nothing to
    // choose either.
    for (const Child list : {kMidi, kRate, kDevice})
        choose(list, 0);
    EXPECT_THAT(texts(), ElementsAre("?", "48000", "?", "256", "90.50"));
    EXPECT_THAT(sent, IsEmpty());
}

TEST_F(IoPanel, OffersEachPairOfOutputsAndKeepsUnknownMembers) {
    openPanel();
    mvnjson::value expected = json(hostSettings);
    // Place 2 is the second pair of Rack, after Built-in and Rack (1/2), so the first channel is
    // 2. Rack supports 48000, so the rate stays and one message is enough.
    choose(kDevice, 2);
    expected["audioOut"] = 9;
    expected["firstChannel"] = 2;
    EXPECT_THAT(sent, ElementsAre(expected));
    EXPECT_EQ(findCheckedRow(kDevice, 6), 2);

    Lines labels;
    for (int place = 0; place < 6; ++place) {
        choose(kDevice, place);
        labels.push_back(textOf(kDevice));
    }
    // A device that gives no number of outputs has a single entry without channels. Odd has 5
    // outputs, which make two pairs, and the fifth is not offered.
    EXPECT_THAT(labels, ElementsAre("Built-in", "Rack (1/2)", "Rack (3/4)", "Rack (5/6)", "Odd (1/2)", "Odd (3/4)"));
    // Odd has no id, so choosing it sends a null, and no row matches that afterwards.
    EXPECT_TRUE(sent.back().contains("audioOut") && sent.back().get("audioOut").isNull());
    EXPECT_EQ(findCheckedRow(kDevice, 6), -1);
}

TEST_F(IoPanel, KeepsToTheRatesOfTheDevice) {
    openPanel(R"({"audioOut": 9, "sampleRate": 48000})");
    choose(kRate, 1);
    EXPECT_THAT(sent, ElementsAre(json(R"({"audioOut": 9, "sampleRate": 96000})")));
    // The menu also lists rates that the device lacks, but disabled. That is why 96000 is the
    // second choice and yet in row 3.
    EXPECT_EQ(findCheckedRow(kRate, 6), 3);

    sent.clear();
    choose(kDevice, 0);
    EXPECT_EQ(textOf(kRate), "44100");
    // Built-in lacks 96000, so the rate is corrected first, in a message that still names the old
    // device. The device follows in a second message.
    EXPECT_THAT(sent, ElementsAre(json(R"({"audioOut": 9, "sampleRate": 44100})"),
                                  json(R"({"audioOut": 7, "firstChannel": 0, "sampleRate": 44100})")));

    openPanel(R"({"audioOut": 0})");
    // Without a rate in the settings the panel assumes 44100, which this device lacks, so opening
    // the panel already sends a correction.
    EXPECT_THAT(sent, ElementsAre(json(R"({"audioOut": 0, "sampleRate": 88200})")));

    devices = R"([{"id": 1, "name": "Phone", "sr": [8000]}])";
    openPanel(R"({"audioOut": 1, "sampleRate": 48000})");
    // When the device has none of the rates the panel knows, it falls back to 44100.
    EXPECT_THAT(sent, ElementsAre(json(R"({"audioOut": 1, "sampleRate": 44100})")));
}

TEST_F(IoPanel, CountsMidiInputsAsTheHostDoes) {
    // Valid JSON that is not an object counts as empty settings, so the first change sends an
    // object with just one member.
    openPanel("[1]");
    EXPECT_EQ(findCheckedRow(kMidi, 3), -1);
    choose(kMidi, 1);
    EXPECT_EQ(textOf(kMidi), "Pads");
    EXPECT_THAT(sent, ElementsAre(json(R"({"internalMidiIn": 2})")));
    EXPECT_EQ(findCheckedRow(kMidi, 3), 1);

    // The list is fetched again when the menu opens, so a device plugged in meanwhile can be
    // chosen.
    midiInputs = R"(["Plugged in since"])";
    choose(kMidi, 0);
    EXPECT_EQ(textOf(kMidi), "Plugged in since");
}

TEST_F(IoPanel, SendsANewBufferSizeOnRelease) {
    openPanel("{}");
    ui.press(sliderAt(0.3));
    // The size is 64 * 32^value, rounded: 0.2 gives 128 and 0.5 gives 362. A value past the end
    // stays at 2048.
    for (const auto& [value, size] : {std::pair{0.0, "64"}, {0.2, "128"}, {1.2, "2048"}, {0.5, "362"}}) {
        ui.moveTo(sliderAt(value));
        EXPECT_EQ(textOf(kBuffer), size);
    }
    EXPECT_THAT(sent, IsEmpty());
    ui.release();
    // A click where the slider already stands changes nothing and must not send a second message.
    ui.click(sliderAt(0.5));
    EXPECT_THAT(sent, ElementsAre(json(R"({"bufferSize": 362})")));
}

TEST_F(IoPanel, TakesATypedTempoWithinLimits) {
    openPanel("{}");
    // Tempos are held between 30 and 300, and text after the number is ignored.
    const std::tuple<const char*, const char*, float> cases[] = {
        {"20", "30.00", 30}, {"1e99", "300.00", 300}, {"97.5 bpm", "97.50", 97.5f}};
    for (const auto& [typed, shown, tempo] : cases) {
        enterTempo(typed);
        EXPECT_EQ(textOf(kTempo), shown);
        EXPECT_EQ(engine().getTempo(), tempo);
        EXPECT_EQ(sent.back().get("tempo"), mvnjson::value(tempo));
    }

    enterTempo("abc");
    enterTempo("nan");
    enterTempo("140", Kit::Key::Escape);
    EXPECT_EQ(textOf(kTempo), "97.50");
    EXPECT_EQ(engine().getTempo(), 97.5f);
    // Text without a usable number and an edit left with Escape send nothing, so there is one
    // message for each case above.
    EXPECT_EQ(sent.size(), std::size(cases));
}

TEST_F(IoPanel, ResetSendsBackWholeSettingsOnly) {
    open("", kSkin);
    const mvnjson::value whole = json(hostSettings);
    resetAudioEngine();
    hostSettings = R"({"audioOut": 7, "sampleR)";
    resetAudioEngine();
    hostSettings = "";
    resetAudioEngine();
    // Three resets make two messages. Of the two without valid settings, one sends an empty object
    // and the other nothing.
    EXPECT_THAT(sent, ElementsAre(whole, json("{}")));
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(IoPanel, BearsTheEditorClosingAtAnyMoment) {
    // With the host closing the editor on the first message, choosing Odd loses the editor on the
    // rate correction, before the device is sent. The fourth entry loses it while the panel is
    // still opening. The last three close it by hand during a menu, a text edit and a button
    // press.
    const std::function<void()> interruptions[] = {
        [this] { choose(kDevice, 4); },
        [this] { ui.click(sliderAt(1.0 / 3)); },
        [this] { enterTempo("100"); },
        [this] { openPanel(R"({"audioOut": 0})"); },
        [this] {
            ui.inMenu([this] { closeEditor(); });
            ui.click(pointIn(kMidi));
        },
        [this] {
            ui.click(pointIn(kTempo));
            closeEditor();
        },
        [this] {
            ui.click(pointIn(kClose));
            ui.press(kPopupButton);
            closeEditor();
        },
    };
    closesOnApply = true;
    for (const auto& interrupt : interruptions) {
        // Built-in supports the assumed rate of 44100, so this opening sends nothing and the
        // editor is still there for the interruption.
        openPanel(R"({"audioOut": 7})");
        interrupt();
        ASSERT_FALSE(ui.isOpen());
        openEditor();
    }
}

} // namespace
