/*
 * Opens each name either as an ordinary file or as one end of a named pipe. The backslash
 * pipe-name form alone decides which. An input pipe is a client that waits for its server. An
 * output pipe is a server that blocks until its reader connects. Pipe names never count as the
 * same file as anything.
 */
#include "tools/common/ConsoleFile.h"

#include <cerrno>

#include "platform/PipeClient.h"
#include "platform/PipeName.h"
#include "platform/PipeServer.h"
#include "platform/SameFile.h"

namespace tools {

bool IsPipeName(const char* name) {
    return name && platform::SplitPipeName(name, platform::PipeSeparators::kBackslash).has_value();
}

platform::FileHandle OpenInputFile(const std::string& name) {
    if (!IsPipeName(name)) return platform::FileHandle::OpenRead(name);
    return platform::PipeClient::OpenWaiting(name, platform::PipeWaitPolicy{});
}

platform::FileHandle OpenOutputFile(const std::string& name, std::uint32_t bufferSize) {
    if (!IsPipeName(name)) return platform::FileHandle::CreateWrite(name);
    if (bufferSize == 0) {
        errno = EINVAL;
        return platform::FileHandle();
    }
    platform::PipeServer server = platform::PipeServer::Create(name, bufferSize);
    if (!server) return platform::FileHandle();
    return server.Connect();
}

bool IsSameFile(const std::string& first, const std::string& second) {
    // A pipe name is not checked on disk at all, so the check reports false and the caller goes on
    // to open it.
    if (IsPipeName(first) || IsPipeName(second)) return false;
    return platform::IsSameRegularFile(first, second);
}

}  // namespace tools
