/*
 * Turns a mouse drag on a panel into edits of two parameters, and shows their values as the place
 * of a child item and as a blend of corner images. A drag first hands the dragged values to the
 * listeners of both axes, then reads the parameters back from the engine, and that second pass is
 * what moves the child. Scripts set values through the same path as the second pass. Edits are
 * bracketed by a gesture on each axis, which a mouse release or the removal of the pad ends.
 */
#include "gui/engine-items/CustomXYPad.h"

#include "dsp/maths/Clamp.h"
#include "engine/host/engine-object/EngineVst.h"
#include "gui/panels/base/ItemScripts.h"
#include "gui/panels/root/CustomPluginUI.h"
#include "platform/kit/graphics/DrawContext.h"

namespace Mvn {

using namespace Fendrel;
using Kit::MouseResult;

// The pad is still being built when its axes are, so the constructor may store the reference but
// not use what is behind it.
CustomXYPad::AxisControl::AxisControl(CustomXYPad& owner, double Kit::Point::*axis, int parameter)
    : Control({}, nullptr, parameter), pad(owner), coordinate(axis) {}

// Neither the listener nor the script's "whenChanged" is called here, so a script may set values
// from within that event.
void CustomXYPad::AxisControl::setValue(float newValue) {
    Control::setValue(newValue);
    pad.invalidate();
    CustomPanelItem* const item = pad.getHotspot();
    if (item == nullptr)
        return;

    Kit::View& spot = item->getItemView();
    // With an active rectangle that starts at 10 and is 200 long, a value of 0.25 puts the centre
    // at 60, or at 160 when the axis is flipped.
    const double fraction = flipped ? 1 - getValue() : getValue();
    const Kit::Point centre = pad.activeRectangle.topLeft() + pad.activeRectangle.size() * fraction;
    Kit::Point shift;
    // The fraction was applied to both coordinates, but just this axis's part is taken, so the
    // other axis keeps its place. The shift leads from the present centre to an absolute target,
    // which keeps the rounding below from adding up over many moves.
    shift.*coordinate = (centre - spot.getBounds().centre()).*coordinate;
    spot.setBounds(spot.getBounds().movedBy(shift).rounded());
}

// The inverse of the placement in `setValue`. A point outside the active rectangle counts as its
// nearest edge, and a rectangle without length is skipped because it would be a divisor of zero.
void CustomXYPad::AxisControl::dragTo(Kit::Point local) {
    const double length = pad.activeRectangle.size().*coordinate;
    if (length == 0)
        return;
    const auto fraction =
        static_cast<float>(Dsp::clampUnit((local - pad.activeRectangle.topLeft()).*coordinate / length));
    // The base class is named on purpose: the override would move the hot spot before the
    // parameter has had its say. On a flipped axis, a point a quarter of the way down gives 0.75.
    Control::setValue(flipped ? 1 - fraction : fraction);
    valueChanged();
}

void CustomXYPad::AxisControl::beginGesture() {
    // The flag is set only if the pad is attached, so a gesture that could not be reported is not
    // remembered as begun. A second press during a drag begins no second edit.
    if (pad.isAttached() && !std::exchange(inGesture, true))
        pad.getFrame()->beginEdit(getTag());
}

void CustomXYPad::AxisControl::endGesture() {
    // The exchange stands first, so the flag is cleared even when there is no frame left to tell.
    // Without a gesture the call does nothing, which lets several paths end one freely.
    if (std::exchange(inGesture, false) && pad.isAttached())
        pad.getFrame()->endEdit(getTag());
}

CustomXYPad::CustomXYPad(int tagX, int tagY)
    : xControl(*this, &Kit::Point::x, tagX), yControl(*this, &Kit::Point::y, tagY) {}

void CustomXYPad::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomMvnItem::init(description, ui);
    const SkinClass skin = getSkin();
    activeRectangle = skin.get("activeRectangle", makeUnitRect());
    yControl.flipped = skin.get("flipY", false);
    images[kMaskImage] = skin.getBitmap("hotSpotMask");
    hotSpotMaskAlpha = skin.get("hotSpotMaskAlpha", 1.0f);
    // The axes are in no view tree, so they have to be bound here by hand. `onRetire` makes the
    // same call with the tags swapped.
    for (AxisControl* const axis : getAxes())
        ui.rebindControl(*axis, kNoTag, axis->getTag());
}

void CustomXYPad::onRetire() {
    for (AxisControl* const axis : getAxes()) {
        if (CustomPluginUI* const ui = getOwnerUi())
            ui->rebindControl(*axis, axis->getTag(), kNoTag);
        // The listener is dropped even if the owning UI is already gone and the axis could not be
        // rebound.
        axis->setListener(nullptr);
    }
    CustomMvnItem::onRetire();
}

// Null is ignored and leaves the present hot spot in place. An item that is replaced as hot spot
// is not removed from the pad.
void CustomXYPad::setHotspot(CustomPanelItem* item) {
    if (item == nullptr)
        return;
    // Holds the view while `addItem` runs, so that its parent can still be asked for afterwards.
    const auto view = item->keepAlive();
    addItem(item);
    // The item becomes the hot spot only if it really ended up in this pad.
    if (view->getParent() == this) {
        hotspot = item;
        hotspotLife = item->watch();
        invalidate();
    }
}

CustomPanelItem* CustomXYPad::getHotspot() const {
    // The watch has to be asked before the pointer is followed, because the item may have been
    // destroyed since.
    const bool exists = hotspot != nullptr && hotspotLife.isAlive();
    return exists && hotspot->getItemView().getParent() == this ? hotspot : nullptr;
}

void CustomXYPad::setBitmap(int index, const std::string& key) {
    if (index < 0 || index >= std::ssize(images))
        return;
    images[index] = GuiProperties::instance().getValue(key, kNoBitmap);
    invalidate();
}

MouseResult CustomXYPad::onMouseDown(const Kit::MouseEvent& event) {
    if (!isDrag(event))
        return MouseResult::NotHandled;
    // Both edits are opened before the first value is sent. The press then counts as the first
    // step of the drag, so the values jump to the point that was pressed.
    for (AxisControl* const axis : getAxes())
        axis->beginGesture();
    return onMouseMoved(event);
}

MouseResult CustomXYPad::onMouseMoved(const Kit::MouseEvent& event) {
    if (!isDrag(event))
        return MouseResult::Handled;
    const Kit::Point local = event.position - getBounds().topLeft();
    for (AxisControl* const axis : getAxes())
        axis->dragTo(local);

    // The hot spot shows what the parameters have made of the values.
    for (AxisControl* const axis : getAxes()) {
        // Both axes have sent their values by now, so a change that one parameter causes in the
        // other is picked up too. An axis without a parameter keeps the dragged value, but its hot
        // spot does not follow.
        if (EngineVst* const engine = getEngine(); engine != nullptr && axis->getTag() >= 0)
            axis->setValue(engine->getParameter(axis->getTag()));
    }
    invalidate();
    callScriptEvent("whenChanged", {getValueX(), getValueY()});
    return MouseResult::Handled;
}

MouseResult CustomXYPad::onMouseUp(const Kit::MouseEvent&) {
    endGestures();
    return MouseResult::Handled;
}

// Gestures are ended before the base class runs, since `endGesture` reports to the frame only
// while the pad is attached.
void CustomXYPad::removed() {
    endGestures();
    CustomMvnItem::removed();
}

void CustomXYPad::endGestures() {
    for (AxisControl* const axis : getAxes())
        axis->endGesture();
}

void CustomXYPad::drawBackgroundBitmap(Kit::DrawContext& context, const Kit::Rect&) {
    constexpr std::array<Kit::Point, kNumCorners> kCorners{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};
    for (int corner = 0; corner < kNumCorners; ++corner) {
        const auto [x, y] = Kit::Point{getValueX(), getValueY()} - kCorners[corner];
        // Opacity is 1 minus the squared distance to the corner, and 0 from a distance of 1 on. At
        // (0.5, 0.5) the four images get 0.5 each, and at (0, 0) the first gets 1 and the others
        // 0.
        const auto nearness = static_cast<float>(1 - std::min(x * x + y * y, 1.0));
        if (images[corner] != nullptr)
            context.drawBitmap(*images[corner], getLocalBounds(), {}, nearness);
    }

    const Kit::Bitmap* const mask = images[kMaskImage];
    if (CustomPanelItem* const spot = getHotspot(); spot != nullptr && mask != nullptr) {
        // Lays the mask's centre on that of the hot spot: a mask centred at (200, 200) and a spot
        // at (60, 40) give an offset of (140, 160).
        const Kit::Point offset = mask->getBounds().centre() - spot->getItemView().getBounds().centre();
        context.drawBitmap(*mask, getLocalBounds(), offset, hotSpotMaskAlpha);
    }
}

void bindXYPadScriptClass(mvnbind::Context& context) {
    mvnbind::Class<CustomXYPad>(context)
        .base<CustomContainer>()
        .constructor("XYPad",
                     [&context](const char* className, int tagX, int tagY) {
                         // The context is captured by reference, so it has to outlive the
                         // registered constructor.
                         return makeScriptItem<CustomXYPad>(context, className, tagX, tagY);
                     })
        .property("hotspot", &CustomXYPad::getHotspot, &CustomXYPad::setHotspot)
        .property("valueX", &CustomXYPad::getValueX, &CustomXYPad::setValueX)
        .property("valueY", &CustomXYPad::getValueY, &CustomXYPad::setValueY)
        // Vertices are markers that scripts place, and to the pad they are children like any other.
        .method("addVertex", &CustomPanelItem::addItem)
        .method("removeVertex",
                [](CustomXYPad& self, CustomPanelItem* item) {
                    // This also takes out the hot spot if a script passes it, and `getHotspot`
                    // then answers null because the parent no longer matches.
                    if (item != nullptr)
                        self.removeView(item->getItemView());
                })
        .method("setBitmap", &CustomXYPad::setBitmap);
}

} // namespace Mvn
