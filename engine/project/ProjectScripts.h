// Where content and scripts meet: the script classes of the project, and the running of script files. GUI thread only.
#pragma once

#include <string>

namespace mvnbind {
class Context;
}

namespace Mvn {

class FileSystem;
class ScriptContextOwner;

/// Binds the class of the project and, with it, that of the expansions.
void bindProjectScriptApi(mvnbind::Context& context);
void bindExpansionScriptApi(mvnbind::Context& context);
void bindFileSystemScriptApi(mvnbind::Context& context);

/// Evaluates every ".js" file down to `depth` folders below `folder`, which ends in a slash, in listing order. A script
/// that fails is reported, and the others still run. Nothing happens without a file system.
void runAllScriptsInFolder(ScriptContextOwner& owner, FileSystem* fileSystem, const std::string& folder, int depth);

} // namespace Mvn
