#include "platform/PipeClient.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/win32/PipePath.h"
#include "platform/win32/SystemError.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// One CreateFileW. The server may serve one direction only and refuse a client that asks for
// both, so that client asks again for each direction alone.
PipeOpenStatus Open(const std::wstring& name, FileHandle& handle) {
    handle.Close();
    for (DWORD access : {GENERIC_READ | GENERIC_WRITE, DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
        HANDLE pipe = ::CreateFileW(name.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            handle = FileHandle(pipe);
            return PipeOpenStatus::Connected;
        }
        if (::GetLastError() != ERROR_ACCESS_DENIED) break;
    }
    const DWORD error = ::GetLastError();
    win32::FailFromLastError();
    switch (error) {
        case ERROR_FILE_NOT_FOUND:  // no server has created the pipe (or none has an instance)
            errno = ECONNREFUSED;
            return PipeOpenStatus::NotCreated;
        case ERROR_PIPE_BUSY:  // its instances are taken
            errno = EAGAIN;
            return PipeOpenStatus::Busy;
        default:
            return PipeOpenStatus::Failed;
    }
}

}  // namespace

PipeOpenStatus PipeClient::TryOpen(const std::string& path, FileHandle& handle) {
    handle.Close();
    const std::optional<std::wstring> name = win32::SystemPipePath(path);
    if (!name) return PipeOpenStatus::Failed;
    return Open(*name, handle);
}

PipeOpenStatus PipeClient::WaitForInstance(const std::string& path, int timeoutMs,
                                           FileHandle& handle) {
    handle.Close();
    const std::optional<std::wstring> name = win32::SystemPipePath(path);
    if (!name) return PipeOpenStatus::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds(0)) break;
        if (!::WaitNamedPipeW(name->c_str(), static_cast<DWORD>(left.count()))) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_SEM_TIMEOUT) break;
            if (error != ERROR_FILE_NOT_FOUND) {
                // Wine answers an undocumented code (676) while a closed instance is going and
                // the next is not made yet. Opening the pipe says what state it is really in.
                const PipeOpenStatus status = Open(*name, handle);
                if (status == PipeOpenStatus::Connected || status == PipeOpenStatus::Failed) return status;
            }
            // No instance at all: the one that was busy is closed and its server has not made
            // the next one yet. The pipe is still about to exist, so keep waiting for it.
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
            continue;
        }
        // Another client may take the free instance first; then wait again.
        const PipeOpenStatus status = Open(*name, handle);
        if (status == PipeOpenStatus::Connected || status == PipeOpenStatus::Failed) return status;
    }
    errno = ETIMEDOUT;
    ::SetLastError(ERROR_SEM_TIMEOUT);
    return PipeOpenStatus::Busy;
}

}  // namespace platform
