// Reads JSON text into a value, on any thread. Every form reads one value and leaves whatever follows it unread. A
// failure gives "syntax error at line N near: " and the rest of that line, and leaves the target partly built.
#pragma once

#include "engine/base/json/Value.h"

namespace mvnjson {

/// Arrays and objects nested deeper than this are a syntax error, which bounds every walk over a parsed value.
inline constexpr int kMaxDepth = 256;

/// Answers the error text, which is empty on success.
std::string parse(value& out, std::string_view text);
std::string parse(value& out, std::istream& stream);

/// Answers the position just after the last byte looked at. `error`, which may be null, is emptied on success.
const char* parse(value& out, const char* first, const char* last, std::string* error);

/// The value of a text, or null when it does not parse.
value parseOrNull(std::string_view text);

/// The error text of the latest `operator>>`, or what other code stored here since. Shared by the whole process.
std::string lastError();
void setLastError(std::string text);

/// A failure sets the stream's fail state and `lastError`.
std::istream& operator>>(std::istream& stream, value& out);

} // namespace mvnjson
