#include "platform/os/Paths.h"

namespace Fendrel {

std::string joinPath(std::string_view folder, std::string_view name) {
    return toUtf8(toPath(folder) / toPath(name));
}

} // namespace Fendrel
