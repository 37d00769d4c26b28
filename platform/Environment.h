#pragma once
// The process's environment, which a program and the libraries it loads share: the way the
// host program hands a setting to the plug-in before it starts it.

#include <string>

namespace platform {

// Sets (or replaces) the variable for this process and what it starts.
void SetVariable(const char* name, const std::string& value);

}  // namespace platform
