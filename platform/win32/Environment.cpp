#include "platform/Environment.h"

#include <windows.h>

#include <cstdlib>

#include "platform/win32/WideText.h"

namespace platform {

void SetVariable(const char* name, const std::string& value) {
    // The C runtime keeps a copy of its own, which getenv reads; _wputenv_s sets both it and the
    // process's block (GetEnvironmentVariableW, children).
    ::_wputenv_s(win32::Wide(name).c_str(), win32::Wide(value).c_str());
}

}  // namespace platform
