#pragma once
// An owned open file of the operating system: a regular file, or one end of a named pipe.

#include <cstddef>
#include <cstdint>
#include <string>

// The build puts platform/posix or platform/win32 on the include path.
#include "NativeHandle.h"

namespace platform {

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(NativeHandle handle);
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : handle_(other.handle_), socket_(other.socket_) { other.handle_ = NoHandle(); }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens an existing file for reading; others may read it at the same time.
    // On failure the handle is invalid and errno tells why (on Windows as well: the system's
    // error is kept in GetLastError() and its nearest errno value is set).
    static FileHandle OpenRead(const std::string& path);
    // Creates or truncates a file for writing.
    static FileHandle CreateWrite(const std::string& path);

    bool Valid() const { return IsOpenHandle(handle_); }
    explicit operator bool() const { return Valid(); }
    // The descriptor (POSIX) or HANDLE (Windows), still owned by this object.
    NativeHandle Fd() const { return handle_; }
    NativeHandle release();
    void Close();
    // Closes, and says whether the system reported a failure while doing so (a file system
    // that defers its write failures reports them at close at the latest): false with errno set.
    bool CloseChecked();

    // Reads up to size bytes; returns the count (0 at the end, also when a pipe's writer has
    // gone), or -1 with errno set.
    // Interrupted calls are retried.
    std::int64_t Read(void* buffer, std::size_t size) const;
    // Reads until size bytes or the end; returns the count, or -1 with errno set.
    std::int64_t ReadFull(void* buffer, std::size_t size) const;
    // Writes all bytes; false with errno set on failure. A peer that went away gives EPIPE,
    // never SIGPIPE.
    bool WriteAll(const void* data, std::size_t size) const;
    // 64-bit seek; whence is SEEK_SET, SEEK_CUR or SEEK_END. Returns the new position, or -1 with errno set.
    std::int64_t Seek(std::int64_t offset, int whence) const;
    // Reads from offset until size bytes or the end, whatever the position; returns the count
    // read before the end or an error, or -1 with errno set when the first read fails.
    // The position afterwards is unspecified.
    std::int64_t ReadFullAt(void* buffer, std::size_t size, std::int64_t offset) const;
    // Size of a regular file, or -1.
    std::int64_t Size() const;

private:
    NativeHandle handle_ = NoHandle();
    bool socket_ = false;  // POSIX pipe ends are sockets and are written with send()
};

// The same for a file this code does not own (one the host keeps open for the plug-in).
std::int64_t ReadFullAt(NativeHandle handle, void* buffer, std::size_t size, std::int64_t offset);
std::int64_t FileSize(NativeHandle handle);

}  // namespace platform
