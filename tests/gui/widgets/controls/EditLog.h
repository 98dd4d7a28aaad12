#pragma once

#include "platform/kit/views/Control.h"

#include <string>
#include <utility>

namespace Testing {

/// Writes down what a control reports: '(' and ')' for an edit's bracket, 'v' for a value.
struct EditLog : Kit::ControlListener {
    void valueChanged(Kit::Control&) override { text += 'v'; }
    void controlBeginEdit(Kit::Control&) override { text += '('; }
    void controlEndEdit(Kit::Control&) override { text += ')'; }

    std::string take() { return std::exchange(text, {}); }

    std::string text;
};

} // namespace Testing
