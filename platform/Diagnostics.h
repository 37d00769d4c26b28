#pragma once
// The diagnostics channel. On Windows it is the debugger output (OutputDebugString), which is
// always written. Nobody watches a debugger channel by default, so the messages reach stderr
// (on Linux, where there is no such channel, only there) when the process was asked for them:
// QIVO_DEBUG set to anything but "" or "0" (qivohost --verbose sets it).
#include <string_view>

namespace platform {

// The environment variable that opens the channel.
inline constexpr char kDebugVariable[] = "QIVO_DEBUG";

// Whether DebugOutput reaches stderr in this process now.
bool DebugOutputShown();

// Writes one message as it stands (no line end added): to the debugger channel where there is
// one, and to stderr when DebugOutputShown().
void DebugOutput(std::string_view message);

}  // namespace platform
