#pragma once
// A file's whole contents replaced at once: the new bytes go into a temporary file beside it,
// are flushed to the disk, and the temporary file then takes the file's name. A failure at any
// point (a full disk, a file another program holds) leaves the file as it was and no temporary
// file behind. A link is written through: the file it names gets the new contents.

#include <string>

namespace platform {

// False with errno set on failure. A missing file is created.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace platform
