// The development host as a function, so that tests can run it as a user would.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Host {

/// Returns the exit status. A failure is one line on `errors`, and leaves no half-written file.
int run(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors);

} // namespace Host
