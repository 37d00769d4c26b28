#pragma once
// What the system calls an open file here: a HANDLE. Creating calls fail with
// INVALID_HANDLE_VALUE, a few others with null; neither is an open file.
#include <cstdint>

namespace platform {

using NativeHandle = void*;

inline NativeHandle NoHandle() { return reinterpret_cast<NativeHandle>(static_cast<std::intptr_t>(-1)); }
inline bool IsOpenHandle(NativeHandle handle) { return handle != nullptr && handle != NoHandle(); }

}  // namespace platform
