#pragma once
// The spelling of a named pipe's path, \\server\pipe\name, in one place for every part of the
// system that recognises one. The plug-in and the socket layer also take slashes between the
// parts (paths in descriptors are often written with them); the console tools take only
// backslashes, so that a file name with slashes is always a file to them.

#include <optional>
#include <string_view>

namespace platform {

enum class PipeSeparators { kBackslash, kBackslashOrSlash };

struct PipeName {
    std::string_view server;
    std::string_view name;  // after "pipe" and its separator; may be empty
};

// The parts of a pipe path: two backslashes, a server name that does not start with a third,
// separators, "pipe" in any case, one separator. Nothing when the path is not spelt so.
std::optional<PipeName> SplitPipeName(std::string_view path, PipeSeparators separators);

}  // namespace platform
