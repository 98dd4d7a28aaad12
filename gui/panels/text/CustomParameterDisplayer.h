// The script class "ParameterDisplayer": a text box that shows what the plug-in calls its parameter's value.
// GUI thread only.
#pragma once

#include "gui/panels/text/CustomEditableVectorBox.h"

namespace Fendrel {

class CustomParameterDisplayer : public CustomEditableVectorBox {
public:
    void init(const mvnjson::value& description, CustomPluginUI& ui) override;

    /// Renews the text and fires "whenChanged", also when the value stays the same.
    void setValue(float newValue) override;

    /// Shows the value in hundredths instead, from the next time that it is set.
    bool showRawValue = false;
};

void bindParameterDisplayerScriptClass(mvnbind::Context& context);

} // namespace Fendrel
