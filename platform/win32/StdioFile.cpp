/*
 * Opens a stdio file through the wide-character call, widening both path and mode, so UTF-8 paths
 * keep their characters.
 */
#include "platform/StdioFile.h"

#include <cwchar>

#include "platform/win32/WideText.h"

namespace platform {

std::FILE* OpenStdioFile(const std::string& path, const char* mode) {
    return ::_wfopen(win32::Wide(path).c_str(), win32::Wide(mode).c_str());
}

}  // namespace platform
