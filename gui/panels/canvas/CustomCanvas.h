// The script class "Canvas": an item whose picture its script draws, in a handler called "draw". GUI thread only.
#pragma once

#include "gui/panels/text/CustomEditableVectorBox.h"
#include "gui/widgets/BufferedDrawing.h"

namespace Fendrel {

/// Shows neither its box nor its text. The script draws again only after `markDirty`, a new value or a new size.
class CustomCanvas : public BufferedDrawing<CustomEditableVectorBox> {
public:
    /// Lives until a script forgets it, or the canvas that made it ends.
    struct CustomGradient final : mvnbind::Scriptable {
        CustomGradient(CustomCanvas& maker, Kit::Gradient initialColors)
            : canvas(maker), colors(std::move(initialColors)) {}

        CustomCanvas& canvas;
        Kit::Gradient colors;
    };

    /// Native drawing that can be handed to a script, which then owns it and deletes it with "forget".
    class NativeHandler : public mvnbind::Scriptable {
    public:
        virtual ~NativeHandler() = default;

        virtual void update() = 0;
        /// `context` is null outside the canvas's "draw".
        virtual void draw(CustomCanvas& canvas, Kit::DrawContext* context) = 0;
    };

    void init(const mvnjson::value& description, CustomPluginUI& ui) override;
    void markDirty() override;
    void setValue(float newValue) override;
    /// While it draws, the script sees the canvas at the origin, which is where its drawing puts it.
    Kit::Point getOriginForScripts() override;

    /// Null outside "draw". Its origin is the top left corner of the canvas.
    Kit::DrawContext* getDrawContext() const { return drawContext; }

    /// Lasts until it is popped or "draw" returns. Does nothing outside "draw".
    void pushTransform(const Kit::Transform& transform);
    void popTransform();

    /// Null outside "draw".
    CustomGradient* createGradient(Kit::Gradient colors);
    void forgetGradient(const CustomGradient& gradient);

    /// The open path, which stays from one drawing to the next.
    std::optional<Kit::Path> path;
    Kit::FillRule fillRule = Kit::FillRule::NonZero;

protected:
    void drawContent(Kit::DrawContext& context) override;
    void onRetire() override { gradients.clear(); }

private:
    Kit::DrawContext* drawContext = nullptr;
    /// What was in effect before each push.
    std::vector<Kit::Transform> formerTransforms;
    std::vector<std::unique_ptr<CustomGradient>> gradients;
};

/// Also the classes of gradients, native handlers, bitmaps and fonts, which have no constructors.
void bindCanvasScriptClass(mvnbind::Context& context);

} // namespace Fendrel
