/*
 * Opens the client end of a named pipe, trying up to the policy's number of attempts while the
 * pipe is not yet created and waiting once for a busy instance.
 */
#include "platform/PipeClient.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

FileHandle PipeClient::OpenWaiting(const std::string& path, const PipeWaitPolicy& policy) {
    FileHandle handle;
    for (int attempt = 0; attempt < policy.attempts; ++attempt) {
        switch (TryOpen(path, handle)) {
            case PipeOpenStatus::Connected:
                return handle;
            case PipeOpenStatus::NotCreated: {
                // errno is kept across the sleep so that a caller who gets an invalid handle after
                // the last attempt still learns why the open failed.
                int error = errno;
                std::this_thread::sleep_for(std::chrono::milliseconds(policy.notCreatedDelayMs));
                errno = error;
                break;
            }
            case PipeOpenStatus::Busy:
                if (WaitForInstance(path, policy.busyWaitMs, handle) != PipeOpenStatus::Connected)
                    return FileHandle();
                return handle;
            case PipeOpenStatus::Failed:
                return FileHandle();
        }
    }
    return FileHandle();
}

}  // namespace platform
