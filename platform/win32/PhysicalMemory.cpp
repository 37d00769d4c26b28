/*
 * Returns the installed physical memory in bytes. When the system cannot say, it returns the
 * largest int64, so no size compared against it is larger.
 */
#include "platform/PhysicalMemory.h"

#include <windows.h>

#include <limits>

namespace platform {

std::int64_t PhysicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(status.ullTotalPhys);
}

}  // namespace platform
