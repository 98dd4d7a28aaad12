// Private to the binding layer: moves values on and off the interpreter's stack. What is refused raises a script error.
#pragma once

#include "engine/script/ObjectTable.h"

namespace mvnbind::detail {

[[noreturn]] void raiseError(duk_context* duk, duk_errcode_t errorClass, const char* message);

void pushValue(duk_context* duk, ObjectTable& objects, const Value& value);

Argument readArgument(duk_context* duk, const ObjectTable& objects, duk_idx_t index, const Parameter& parameter);

} // namespace mvnbind::detail
