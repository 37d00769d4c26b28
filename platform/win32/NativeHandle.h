#pragma once
// What the system calls an open file here: a HANDLE. Creating calls fail with
// INVALID_HANDLE_VALUE, a few others with null; neither is an open file.
#include <cstdint>

namespace platform {

using NativeHandle = void*;

inline NativeHandle NoHandle() { return reinterpret_cast<NativeHandle>(static_cast<std::intptr_t>(-1)); }
inline bool IsOpenHandle(NativeHandle handle) { return handle != nullptr && handle != NoHandle(); }
// The host keeps the plug-in's open file as a pointer-sized number (-1 for none).
inline std::intptr_t HandleToInteger(NativeHandle handle) { return reinterpret_cast<std::intptr_t>(handle); }
inline NativeHandle HandleFromInteger(std::intptr_t value) { return reinterpret_cast<NativeHandle>(value); }

}  // namespace platform
