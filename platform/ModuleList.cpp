/*
 * Gives the last component of a path, cut after whichever of the last backslash or last slash
 * comes later.
 */
#include "platform/ModuleList.h"

namespace platform {

std::string BaseName(const std::string& path) {
    std::string name = path;
    if (auto pos = name.rfind('\\'); pos != std::string::npos) name.erase(0, pos + 1);
    if (auto pos = name.rfind('/'); pos != std::string::npos) name.erase(0, pos + 1);
    return name;
}

}  // namespace platform
