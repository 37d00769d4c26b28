#pragma once
// What the system calls an open file here: a file descriptor.
#include <cstdint>

namespace platform {

using NativeHandle = int;

constexpr NativeHandle NoHandle() { return -1; }
constexpr bool IsOpenHandle(NativeHandle handle) { return handle >= 0; }
// The host keeps the plug-in's open file as a pointer-sized number (-1 for none).
constexpr std::intptr_t HandleToInteger(NativeHandle handle) { return handle; }
constexpr NativeHandle HandleFromInteger(std::intptr_t value) { return static_cast<NativeHandle>(value); }

}  // namespace platform
