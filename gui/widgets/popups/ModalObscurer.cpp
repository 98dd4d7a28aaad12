/*
 * Fills the view's bounds with a single colour from the skin, or with the error colour when the
 * skin class gives none.
 */
#include "gui/widgets/popups/ModalObscurer.h"

#include "gui/skin/SkinRecord.h"
#include "platform/kit/graphics/DrawContext.h"

namespace Fendrel {
namespace {

Kit::Color readVeilColor(const SkinClass& skin) {
    return skin.get("color", GuiProperties::getErrorColor());
}

} // namespace

void ModalObscurer::draw(Kit::DrawContext& context) {
    context.fillRect(getBounds(), getSkinRecord<readVeilColor>("ModalBackground"));
}

} // namespace Fendrel
