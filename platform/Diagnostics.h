#pragma once
// The diagnostics channel: where a Windows build would send debugger output. Nobody watches a
// debugger channel by default, so on Linux the messages reach stderr only when the process was
// asked for them: QIVO_DEBUG set to anything but "" or "0" (qivohost --verbose sets it).
#include <string_view>

namespace platform {

// The environment variable that opens the channel.
inline constexpr char kDebugVariable[] = "QIVO_DEBUG";

// Whether DebugOutput reaches stderr in this process now.
bool DebugOutputShown();

// Writes one message to stderr as it stands (no line end added), when the channel is open.
void DebugOutput(std::string_view message);

}  // namespace platform
