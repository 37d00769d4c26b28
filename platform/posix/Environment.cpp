/*
 * Sets or overwrites an environment variable of this process.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace platform {

void SetVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

}  // namespace platform
