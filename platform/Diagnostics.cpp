#include "platform/Diagnostics.h"

#include <cstdlib>
#include <cstring>

namespace platform {

bool DebugOutputShown() {
    // Read at every message: a host sets the variable before it loads the plug-in, and the
    // plug-in's first message comes while it is being loaded.
    const char* value = std::getenv(kDebugVariable);
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace platform
