#pragma once
// What the system calls an open file here: a file descriptor.

namespace platform {

using NativeHandle = int;

constexpr NativeHandle NoHandle() { return -1; }
constexpr bool IsOpenHandle(NativeHandle handle) { return handle >= 0; }

}  // namespace platform
