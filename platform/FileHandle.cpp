// What a file handle does the same way on every system: built on the system's own Read.
#include "platform/FileHandle.h"

namespace platform {

std::int64_t FileHandle::ReadFull(void* buffer, std::size_t size) const {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        std::int64_t n = Read(out + done, size - done);
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t FileHandle::ReadFullAt(void* buffer, std::size_t size, std::int64_t offset) const {
    return platform::ReadFullAt(handle_, buffer, size, offset);
}

std::int64_t FileHandle::Size() const { return FileSize(handle_); }

}  // namespace platform
