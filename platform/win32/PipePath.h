#pragma once
// A pipe path as the system's pipe functions take it. Our own spelling allows runs of
// separators and slashes between the parts (platform/PipeName); the system wants exactly
// \\server\pipe\name.

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// Nothing, with errno EINVAL, when the path is not a pipe path.
std::optional<std::wstring> SystemPipePath(std::string_view path);

}  // namespace platform::win32
