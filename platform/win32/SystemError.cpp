/*
 * Maps Windows error codes to errno values and to readable UTF-8 text. ErrorKeeper and
 * FailFromLastError keep the two error channels in step. For example, ReplaceFileContents declares
 * an ErrorKeeper before closing and deleting its temporary file, so the failure it reports is the
 * first one.
 */
#include "platform/win32/SystemError.h"

#include <windows.h>

#include <cerrno>

#include "platform/win32/WideText.h"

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
        // Every code not listed here becomes EIO.
        default: return EIO;
    }
}

std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // When FormatMessageW finds no text, length is 0 and the message starts empty.
    std::wstring message(text ? text : L"", length);
    if (text) ::LocalFree(text);
    // Trailing line ends and spaces are trimmed. For example, "Access is denied.\r\n" becomes
    // "Access is denied." before " (error 5)" is added.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    // A code with no system text still reports its number, as "Unknown error. (error N)".
    if (message.empty()) message = L"Unknown error.";
    return Utf8(message) + " (error " + std::to_string(error) + ")";
}

bool FailFromLastError() {
    const DWORD error = ::GetLastError();
    errno = ErrnoOf(error);
    ::SetLastError(error);
    return false;
}

ErrorKeeper::ErrorKeeper() : errno_(errno), lastError_(::GetLastError()) {}

// Restores both values as the scope ends, after any clean-up calls made inside it.
ErrorKeeper::~ErrorKeeper() {
    errno = errno_;
    ::SetLastError(lastError_);
}

}  // namespace platform::win32
