#pragma once
// A file that is no longer wanted (an unfinished product) taken away by its name.

#include <string>

namespace platform {

// False with errno set when the file is missing or cannot be removed.
bool RemoveFile(const std::string& path);

}  // namespace platform
