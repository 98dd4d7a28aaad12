/*
 * Builds the content's UI when the view is attached, makes this view the instrument's UI peer, and
 * undoes both when it is removed or the instrument goes. Scripts run in the middle of this and may
 * close the editor, so the code holds its own references and looks at ui or isAttached again
 * afterwards. User edits take a separate path, through the listener to the engine's parameters and
 * scripts.
 */
#include "gui/editor/front-end/FrontEndEditor.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/host/engine-object/EngineVst.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/project/MvnProject.h"
#include "engine/script/Context.h"
#include "gui/editor/front-end/ContentSkin.h"
#include "gui/io-config/IoConfigPanel.h"
#include "gui/widgets/displays/VuMetersUpdater.h"

namespace Mvn {

void CustomPluginUiListener::valueChanged(Kit::Control& control) {
    if (control.getTag() >= 0)
        engine.setParameterAutomated(control.getTag(), control.getValue());
}

void CustomPluginUiListener::controlBeginEdit(Kit::Control& control) {
    engine.evaluate("beginEdit(" + std::to_string(control.getTag()) + ')');
}

void CustomPluginUiListener::controlEndEdit(Kit::Control& control) {
    engine.evaluate("endEdit(" + std::to_string(control.getTag()) + ')');
}

FrontEndEditor::FrontEndEditor(EngineVst& owner)
    : ScrollingContainer(Fendrel::SkinClass("frontEndEditor")), engine(owner) {
    setScrollbarWidth(0);
}

FrontEndEditor::~FrontEndEditor() {
    stopShowingInstrument();
}

void FrontEndEditor::attached() {
    ScrollingContainer::attached();
    if (const MvnProject* const project = engine.getProject())
        createUi(*project);
    if (isAttached() && engine.canHostDo("isMvnHost") > 0)
        addView(Kit::make<IoPopupButton>(engine));
}

void FrontEndEditor::createUi(const MvnProject& project) {
    const auto created = Kit::make<MvnFrontEndPluginUI>(listener, engine, "main();");
    ui = created;
    // Before loadPanel, so that the scripts it runs can already reach the UI as window.
    if (engine.getPluginDescription()->hasJavascriptSupport())
        registerWindow(ui.get());
    Fendrel::VuMetersUpdater::setPeriod(project.getOptions().vuMetersPeriodMs);
    loadContentSkins(project);

    // The host may close the editor while a script shows a message box.
    created->loadPanel({});
    // dropUi has emptied ui if the editor was closed meanwhile; created only kept the object
    // alive.
    if (!ui)
        return;
    fitAroundUi();
    uiResized = ui->resized.subscribe([this] { fitAroundUi(); });
    addView(ui);
    showInstrument();
}

void FrontEndEditor::showInstrument() {
    stopShowingInstrument();
    if (MvnInstrument* const instrument = engine.getInstrument(); instrument != nullptr && ui) {
        instrument->setUiPeer(this);
        shownInstrument = instrument;
    }
}

void FrontEndEditor::stopShowingInstrument() {
    // Another view may have become the peer since, and its claim is left alone. The exchange makes
    // a second call do nothing.
    if (Fendrel::InternalPlugin* const instrument = std::exchange(shownInstrument, nullptr);
        instrument != nullptr && instrument->getUiPeer() == this)
        instrument->setUiPeer(nullptr);
}

void FrontEndEditor::removeFromParent() {
    // The instrument has already let go of this peer.
    shownInstrument = nullptr;
    const Kit::Ref<FrontEndEditor> self(this);
    dropUi();
    registerWindow(nullptr);
}

void FrontEndEditor::fitAroundUi() {
    // Counts from the origin to the UI's far corner: a UI at (10, 5) of 800 by 600 makes this view
    // 810 by 605.
    setBounds(Kit::Rect::ofSize({ui->getBounds().right, ui->getBounds().bottom}));
}

void FrontEndEditor::dropUi() {
    uiResized = {};
    // ui is null before any script hears of the closing, so a nested call finds nothing to drop.
    if (const Kit::Ref<MvnFrontEndPluginUI> closing = std::exchange(ui, nullptr)) {
        removeView(*closing);
        // Now, and not with the last reference, which a running handler may hold for longer than the listener lives.
        closing->retire();
    }
}

void FrontEndEditor::removed() {
    stopShowingInstrument();
    dropUi();
    ScrollingContainer::removed();
    registerWindow(nullptr);
}

void FrontEndEditor::registerWindow(const Fendrel::CustomPluginUI* window) {
    if (mvnbind::Context* const scripts = engine.getContext()) {
        scripts->collectGarbage();
        scripts->setGlobal("window", window);
    }
}

} // namespace Mvn
