/*
 * Reports installed memory as pages times page size; when sysconf cannot tell, returns the largest
 * int64 value.
 */
#include "platform/PhysicalMemory.h"

#include <unistd.h>

#include <limits>

namespace platform {

std::int64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(pages) * pageSize;
}

}  // namespace platform
