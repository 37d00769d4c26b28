#include "platform/FileHandle.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"

namespace platform {
namespace {

// ReadFile and WriteFile count in DWORDs; larger requests go in pieces.
constexpr std::size_t kLargestCall = 1u << 30;

}  // namespace

FileHandle::FileHandle(NativeHandle handle) : handle_(handle) {}

FileHandle::~FileHandle() { Close(); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        socket_ = other.socket_;
        handle_ = other.release();
    }
    return *this;
}

FileHandle FileHandle::OpenRead(const std::string& path) {
    // Writers are let in too: a transport stream may be read while it is still being recorded.
    HANDLE handle = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) win32::FailFromLastError();
    return FileHandle(handle);
}

FileHandle FileHandle::CreateWrite(const std::string& path) {
    HANDLE handle = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) win32::FailFromLastError();
    return FileHandle(handle);
}

NativeHandle FileHandle::release() {
    NativeHandle handle = handle_;
    handle_ = NoHandle();
    return handle;
}

void FileHandle::Close() {
    if (Valid()) {
        win32::ErrorKeeper keep;
        ::CloseHandle(handle_);
        handle_ = NoHandle();
    }
}

bool FileHandle::CloseChecked() {
    if (!Valid()) return true;
    // Writes not yet on the disk fail here rather than unseen after the handle is gone.
    const bool flushed = ::GetFileType(handle_) != FILE_TYPE_DISK || ::FlushFileBuffers(handle_);
    win32::ErrorKeeper keep;
    const bool closed = ::CloseHandle(release()) != 0;
    if (!flushed) return false;
    if (!closed) return win32::FailFromLastError();
    return true;
}

std::int64_t FileHandle::Read(void* buffer, std::size_t size) const {
    DWORD count = 0;
    if (::ReadFile(handle_, buffer, static_cast<DWORD>(std::min(size, kLargestCall)), &count, nullptr))
        return count;
    // A pipe whose writer has closed its end: the end of the data, as a read of 0 bytes.
    if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) return 0;
    win32::FailFromLastError();
    return -1;
}

bool FileHandle::WriteAll(const void* data, std::size_t size) const {
    const auto* in = static_cast<const unsigned char*>(data);
    while (size > 0) {
        DWORD count = 0;
        if (!::WriteFile(handle_, in, static_cast<DWORD>(std::min(size, kLargestCall)), &count, nullptr))
            return win32::FailFromLastError();
        in += count;
        size -= count;
    }
    return true;
}

std::int64_t FileHandle::Seek(std::int64_t offset, int whence) const {
    DWORD method = FILE_BEGIN;
    if (whence == SEEK_CUR) method = FILE_CURRENT;
    else if (whence == SEEK_END) method = FILE_END;
    else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    if (::GetFileType(handle_) != FILE_TYPE_DISK) {
        errno = ESPIPE;  // a pipe has no position, and Windows would not say so
        return -1;
    }
    LARGE_INTEGER distance{}, position{};
    distance.QuadPart = offset;
    if (!::SetFilePointerEx(handle_, distance, &position, method)) {
        win32::FailFromLastError();
        return -1;
    }
    return position.QuadPart;
}

std::int64_t ReadFullAt(NativeHandle handle, void* buffer, std::size_t size, std::int64_t offset) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // The offset rides in an OVERLAPPED record; on a handle opened for synchronous use the
        // call still completes before it returns.
        OVERLAPPED at{};
        const std::uint64_t position = static_cast<std::uint64_t>(offset) + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD count = 0;
        if (!::ReadFile(handle, out + done, static_cast<DWORD>(std::min(size - done, kLargestCall)), &count, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            win32::FailFromLastError();
            return done == 0 ? -1 : static_cast<std::int64_t>(done);
        }
        if (count == 0) break;
        done += count;
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t FileSize(NativeHandle handle) {
    FILE_STANDARD_INFO info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) || info.Directory)
        return -1;
    return info.EndOfFile.QuadPart;
}

}  // namespace platform
