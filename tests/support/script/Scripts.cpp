/*
 * Evaluates code in a script context and compares the resulting texts; after a mismatch the
 * remaining cases still run.
 */
#include "tests/support/script/Scripts.h"

namespace Testing {

std::string evaluate(mvnbind::Context& context, std::string_view code) {
    return context.evaluate(code).text;
}

void expectScripts(mvnbind::Context& context, std::initializer_list<ScriptCase> cases) {
    for (const ScriptCase& scriptCase : cases)
        EXPECT_EQ(evaluate(context, scriptCase.code), scriptCase.expected) << "script: " << scriptCase.code;
}

} // namespace Testing
