/*
 * Walks the process's loaded modules in the order LoadedModules lists them and returns the first
 * path containing the fragment.
 */
#include "pipeline/FindModulePath.h"

#include "platform/ModuleList.h"

namespace qivo {

std::optional<std::string> FindModulePath(const std::string& fragment) {
    for (const std::string& path : platform::LoadedModules())
        if (path.find(fragment) != std::string::npos) return path;
    return std::nullopt;
}

}  // namespace qivo
