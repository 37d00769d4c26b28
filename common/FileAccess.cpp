#include "common/FileAccess.h"

#include "platform/PipeClient.h"
#include "platform/PipeName.h"

namespace qivo {

bool IsPipePath(const char* path) {
    return path && platform::SplitPipeName(path, platform::PipeSeparators::kBackslashOrSlash).has_value();
}

platform::FileHandle OpenForReading(const std::string& path) {
    if (!IsPipePath(path)) return platform::FileHandle::OpenRead(path);
    platform::FileHandle handle;
    platform::PipeClient::TryOpen(path, handle);
    return handle;
}

platform::FileHandle OpenInputStream(const std::string& path) {
    if (!IsPipePath(path)) return OpenForReading(path);
    // A server that never comes is given about a minute; a busy pipe up to 20 s more.
    return platform::PipeClient::OpenWaiting(path, platform::PipeWaitPolicy{});
}

}  // namespace qivo
