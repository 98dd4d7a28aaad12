// Lets a test act as a product script would.
#pragma once

#include "engine/script/Context.h"

#include <gtest/gtest.h>

namespace Testing {

/// The text of the code's value or, when it fails, of its error: "TypeError: ...".
std::string evaluate(mvnbind::Context& context, std::string_view code);

struct ScriptCase {
    const char* code = "";
    /// What `evaluate` gives.
    const char* expected = "";
};

/// Evaluates the cases in order, in the same context.
void expectScripts(mvnbind::Context& context, std::initializer_list<ScriptCase> cases);

/// A fixture with an empty script context, for tests that bind some classes and no more.
class ScriptTest : public testing::Test {
protected:
    std::string evaluate(std::string_view code) { return Testing::evaluate(*context, code); }
    void expectScripts(std::initializer_list<ScriptCase> cases) { Testing::expectScripts(*context, cases); }

    std::unique_ptr<mvnbind::Context> context = mvnbind::Context::create();
};

} // namespace Testing
