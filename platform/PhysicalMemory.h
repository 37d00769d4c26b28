#pragma once
// How much memory the machine has, for sizes that are only sensible below it.

#include <cstdint>

namespace platform {

// Bytes of physical memory, or INT64_MAX when the system does not say.
std::int64_t PhysicalMemoryBytes();

}  // namespace platform
