#include "platform/win32/SystemError.h"

#include <windows.h>

#include <cerrno>

namespace platform::win32 {

int ErrnoOf(unsigned long error) {
    switch (error) {
        case ERROR_SUCCESS: return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_NEGATIVE_SEEK:
            return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_BROKEN_PIPE:  // the other end of a pipe is closed
        case ERROR_NO_DATA:      // the pipe is being closed
        case ERROR_PIPE_NOT_CONNECTED:
            return EPIPE;
        case ERROR_PIPE_BUSY: return EAGAIN;
        case ERROR_SEM_TIMEOUT: return ETIMEDOUT;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_NOT_SUPPORTED: return ENOTSUP;
        default: return EIO;
    }
}

bool FailFromLastError() {
    const DWORD error = ::GetLastError();
    errno = ErrnoOf(error);
    ::SetLastError(error);
    return false;
}

ErrorKeeper::ErrorKeeper() : errno_(errno), lastError_(::GetLastError()) {}

ErrorKeeper::~ErrorKeeper() {
    errno = errno_;
    ::SetLastError(lastError_);
}

}  // namespace platform::win32
