/*
 * Runs the script's "draw" handler to make the picture and lends it a transform stack and
 * gradients while it runs. drawContent points drawContext at the live context for that one call,
 * and the drawing helpers test the pointer to see whether a drawing is under way.
 */
#include "gui/panels/canvas/CustomCanvas.h"

#include "engine/base/process/ScopeExit.h"

namespace Fendrel {

void CustomCanvas::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomEditableVectorBox::init(description, ui);
    setPersistenceAmount(getSkin().get("persistenceAmount", 0.0f));
}

void CustomCanvas::markDirty() {
    // Without this the cached image would be shown again and "draw" would not run.
    dropCachedImage();
    invalidate();
}

void CustomCanvas::setValue(float newValue) {
    storeValue(newValue);
    markDirty();
}

Kit::Point CustomCanvas::getOriginForScripts() {
    return drawContext != nullptr ? Kit::Point{} : CustomPanelItem::getOriginForScripts();
}

void CustomCanvas::drawContent(Kit::DrawContext& context) {
    const auto restore = setForScope(drawContext, &context);
    context.setTransform({});
    callScriptEvent("draw");
    // Drops pushes the script never popped. popTransform tests only this list, so emptying it also
    // keeps that method off the null drawContext after "draw".
    formerTransforms.clear();
}

void CustomCanvas::pushTransform(const Kit::Transform& transform) {
    if (drawContext == nullptr)
        return;
    formerTransforms.push_back(drawContext->getTransform());
    drawContext->addTransform(transform);
}

void CustomCanvas::popTransform() {
    if (formerTransforms.empty())
        return;
    drawContext->setTransform(formerTransforms.back());
    formerTransforms.pop_back();
}

CustomCanvas::CustomGradient* CustomCanvas::createGradient(Kit::Gradient colors) {
    if (drawContext == nullptr)
        return nullptr;
    return gradients.emplace_back(std::make_unique<CustomGradient>(*this, std::move(colors))).get();
}

void CustomCanvas::forgetGradient(const CustomGradient& gradient) {
    std::erase_if(gradients, [&gradient](const auto& own) { return own.get() == &gradient; });
}

} // namespace Fendrel
