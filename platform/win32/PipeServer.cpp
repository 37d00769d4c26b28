#include "platform/PipeServer.h"

#include <windows.h>

#include <cerrno>
#include <optional>

#include "platform/win32/PipePath.h"
#include "platform/win32/SystemError.h"

namespace platform {

PipeServer PipeServer::Create(const std::string& path, std::uint32_t bufferSize) {
    PipeServer server;
    const std::optional<std::wstring> name = win32::SystemPipePath(path);
    if (!name) return server;
    // One instance, which must be the pipe's first: a name another server holds is refused
    // rather than shared, and a second client finds the pipe busy. Both directions, since a
    // client of ours does not say which one it takes.
    HANDLE pipe = ::CreateNamedPipeW(name->c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     1, bufferSize, bufferSize, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        win32::FailFromLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY) errno = EADDRINUSE;
        return server;
    }
    server.listener_ = FileHandle(pipe);
    server.bufferSize_ = bufferSize;
    return server;
}

FileHandle PipeServer::Connect() {
    if (!listener_) {
        errno = EBADF;
        return FileHandle();
    }
    // A client that opened the pipe before this call is already connected; one that has come
    // and gone already is taken all the same: its reads and writes find the pipe closed.
    if (!::ConnectNamedPipe(listener_.Fd(), nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED &&
        ::GetLastError() != ERROR_NO_DATA) {
        win32::FailFromLastError();
        return FileHandle();
    }
    // The instance is the connection; the server has none left to offer.
    return std::move(listener_);
}

}  // namespace platform
