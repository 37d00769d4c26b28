#pragma once
// The server end of a named pipe: one instance that one client connects to.
//
// Create makes the pipe visible under its name (on Windows the pipe's one instance, on Linux a
// listening socket) without waiting for anybody; a client may connect from then on. Connect
// takes that client and hands back its connection; the instance is then in use, and later
// clients find the pipe busy (on Linux the name is gone meanwhile, which clients treat alike)
// until a server creates a new instance.

#include <cstdint>
#include <string>

#include "platform/FileHandle.h"

namespace platform {

class PipeServer {
public:
    PipeServer() = default;

    // bufferSize, when not 0, sizes the pipe's in- and out-buffers (on Linux the socket
    // buffers of the connection). On failure the server is invalid and errno tells why
    // (EADDRINUSE: another server holds the name).
    static PipeServer Create(const std::string& path, std::uint32_t bufferSize);

    bool Valid() const { return listener_.Valid(); }
    explicit operator bool() const { return Valid(); }

    // Blocks until a client has connected (or takes one that connected before) and returns the
    // connection. Invalid with errno set on failure.
    FileHandle Connect();

private:
    FileHandle listener_;
    std::uint32_t bufferSize_ = 0;
};

}  // namespace platform
