// The command line of tarvo-pack, which packs a content folder into an archive and lists one.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Pack {

enum ExitCode { kSuccess = 0, kFailure = 1, kWrongUsage = 2 };

/// `arguments` are UTF-8 and do not include the program's name.
ExitCode run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors);

} // namespace Pack
