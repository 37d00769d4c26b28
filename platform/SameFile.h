#pragma once
// Whether two names reach one and the same regular file: a hard link, a symbolic link, another
// spelling of the path (and, where names ignore letter case, another case).

#include <string>

namespace platform {

// False when either name is missing or not a regular file.
bool IsSameRegularFile(const std::string& first, const std::string& second);

}  // namespace platform
