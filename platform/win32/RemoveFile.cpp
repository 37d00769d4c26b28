/*
 * Deletes a file by its UTF-8 path and returns false, with errno set from the system error, when
 * that fails.
 */
#include "platform/RemoveFile.h"

#include <windows.h>

#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"

namespace platform {

bool RemoveFile(const std::string& path) {
    return ::DeleteFileW(win32::Wide(path).c_str()) != 0 || win32::FailFromLastError();
}

}  // namespace platform
