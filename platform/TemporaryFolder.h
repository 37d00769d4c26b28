#pragma once
// A folder of a program's own for files that live as long as one run needs them.

#include <string>

namespace platform {

// Makes a new folder, named from prefix, in the system's place for temporary files (TMPDIR or
// /tmp; on Windows the user's temporary folder). Returns its path, or empty with errno set;
// place gets the folder it was to be made in either way.
std::string MakeTemporaryFolder(const std::string& prefix, std::string& place);

}  // namespace platform
