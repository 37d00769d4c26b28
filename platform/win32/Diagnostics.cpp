#include "platform/Diagnostics.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/WideText.h"

namespace platform {

void DebugOutput(std::string_view message) {
    // The debugger channel is always written: it costs nothing when nobody listens, and a
    // debugger or DebugView shows the messages of a host that was started without asking.
    ::OutputDebugStringW(win32::Wide(message).c_str());
    if (!DebugOutputShown()) return;
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
}

}  // namespace platform
