/*
 * Opens, closes and reopens the scripted editor and checks that the instrument has a UI peer only
 * while the two are joined, whichever side lets go first.
 */
#include "engine/modules/instrument/MvnInstrument.h"
#include "tests/support/editor/ScriptedEditor.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;

struct ProductEditor : testing::Test, ScriptedEditor {
    // Dereferences without a check, so an engine with an instrument must be running.
    Fendrel::InternalPlugin& instrument() const { return *engine().getInstrument(); }
};

TEST_F(ProductEditor, ShowsTheInstrumentOnlyWhileItIsOpen) {
    open("var k = add(new Knob('k', 0));");
    EXPECT_NE(instrument().getUiPeer(), nullptr);
    closeEditor();
    EXPECT_EQ(instrument().getUiPeer(), nullptr);
    // Nothing is left to hear of the instrument's changes.
    automate(0, 0.25f);
    openEditor();
    EXPECT_NE(instrument().getUiPeer(), nullptr);
    EXPECT_EQ(evaluate("window === null"), "false");
}

TEST_F(ProductEditor, LetsGoOfItsPanelWhenTheInstrumentLetsGoOfTheEditor) {
    open("var k = add(new Knob('k', 0)); listen(window, 'window', 'whenRemoved');");
    instrument().detachUi();
    EXPECT_EQ(instrument().getUiPeer(), nullptr);
    EXPECT_THAT(takeLog(), testing::ElementsAre("window whenRemoved"));
    EXPECT_EQ(evaluate("window"), "null");
    // The editor is still open but has no panel, so this change must find nothing to update.
    automate(0, 0.25f);
    closeEditor();
    openEditor();
    EXPECT_NE(instrument().getUiPeer(), nullptr);
}

} // namespace
