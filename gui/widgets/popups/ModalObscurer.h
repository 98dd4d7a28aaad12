// The veil between a modal panel and the rest of the editor, in the colour of the skin class "ModalBackground".
#pragma once

#include "platform/kit/views/View.h"

namespace Fendrel {

class ModalObscurer final : public Kit::View {
public:
    using View::View;

    void draw(Kit::DrawContext& context) override;
};

} // namespace Fendrel
