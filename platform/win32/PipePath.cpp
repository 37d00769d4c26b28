/*
 * Turns a pipe path in the program's own spelling into the system's form.
 */
#include "platform/win32/PipePath.h"

#include <cerrno>

#include "platform/PipeName.h"
#include "platform/win32/WideText.h"

namespace platform::win32 {

std::optional<std::wstring> SystemPipePath(std::string_view path) {
    const std::optional<PipeName> parts = SplitPipeName(path, PipeSeparators::kBackslashOrSlash);
    if (!parts) {
        errno = EINVAL;
        return std::nullopt;
    }
    // For example, server "srv" and name "app" give \\srv\pipe\app.
    return L"\\\\" + Wide(parts->server) + L"\\pipe\\" + Wide(parts->name);
}

}  // namespace platform::win32
