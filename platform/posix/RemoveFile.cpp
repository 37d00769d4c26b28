/*
 * Deletes a file name; true only when unlink succeeds.
 */
#include "platform/RemoveFile.h"

#include <unistd.h>

namespace platform {

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace platform
