/*
 * Opens a C stdio file with the path used as given.
 */
#include "platform/StdioFile.h"

namespace platform {

std::FILE* OpenStdioFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace platform
