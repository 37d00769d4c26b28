/*
 * Splits a named pipe path into server and name views that point into the given path, so the path
 * must outlive the result.
 */
#include "platform/PipeName.h"

#include <strings.h>

namespace platform {

std::optional<PipeName> SplitPipeName(std::string_view path, PipeSeparators separators) {
    const auto isSeparator = [separators](char c) {
        return c == '\\' || (c == '/' && separators == PipeSeparators::kBackslashOrSlash);
    };
    if (path.size() < 3 || path[0] != '\\' || path[1] != '\\' || path[2] == '\\') return std::nullopt;
    std::size_t p = 2;
    while (p < path.size() && !isSeparator(path[p])) ++p;
    const std::string_view server = path.substr(2, p - 2);
    while (p < path.size() && isSeparator(path[p])) ++p;
    if (path.size() - p < 5 || ::strncasecmp(path.data() + p, "pipe", 4) != 0 || !isSeparator(path[p + 4]))
        return std::nullopt;
    return PipeName{server, path.substr(p + 5)};
}

}  // namespace platform
