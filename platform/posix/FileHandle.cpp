/*
 * Owns a POSIX file descriptor: it closes on destruction or move-assignment, and release gives it
 * up unclosed. Reads and writes retry on EINTR; writes to a socket use send with MSG_NOSIGNAL, so
 * a vanished peer gives an error instead of SIGPIPE. ReadFullAt and FileSize take a bare
 * descriptor.
 */
#include "platform/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileHandle::FileHandle(NativeHandle fd) : handle_(fd) {
    struct stat st{};
    // The socket check is made once here; WriteAll relies on it to choose send over write.
    socket_ = handle_ >= 0 && ::fstat(handle_, &st) == 0 && S_ISSOCK(st.st_mode);
}

FileHandle::~FileHandle() { Close(); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        socket_ = other.socket_;
        // release leaves other at -1, so its destructor does not close the descriptor now owned
        // here.
        handle_ = other.release();
    }
    return *this;
}

FileHandle FileHandle::OpenRead(const std::string& path) {
    return FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

FileHandle FileHandle::CreateWrite(const std::string& path) {
    return FileHandle(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

NativeHandle FileHandle::release() {
    NativeHandle fd = handle_;
    handle_ = -1;
    return fd;
}

void FileHandle::Close() {
    if (handle_ >= 0) {
        int saved = errno;  // closing must not disturb the error a caller is about to report
        ::close(handle_);
        errno = saved;
        handle_ = -1;
    }
}

bool FileHandle::CloseChecked() {
    if (handle_ < 0) return true;
    // release clears handle_ before close, so the handle counts as closed even when close reports
    // an error.
    const int fd = release();
    return ::close(fd) == 0;
}

std::int64_t FileHandle::Read(void* buffer, std::size_t size) const {
    for (;;) {
        ssize_t n = ::read(handle_, buffer, size);
        // A return of 0 means end of file; -1 with errno other than EINTR is an error.
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool FileHandle::WriteAll(const void* data, std::size_t size) const {
    const auto* in = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ssize_t n = socket_ ? ::send(handle_, in, size, MSG_NOSIGNAL) : ::write(handle_, in, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        in += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t FileHandle::Seek(std::int64_t offset, int whence) const {
    return ::lseek(handle_, static_cast<off_t>(offset), whence);
}

std::int64_t ReadFullAt(NativeHandle fd, void* buffer, std::size_t size, std::int64_t offset) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        // A failure after some bytes returns the partial count: 100 bytes read and then an error
        // gives 100.
        if (n < 0) return done == 0 ? -1 : static_cast<std::int64_t>(done);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t FileSize(NativeHandle fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

}  // namespace platform
