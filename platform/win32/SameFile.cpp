/*
 * Decides whether two paths reach one regular file on disk. It opens each path for attributes only
 * and compares the volume serial and the 64-bit file index, so two spellings or hard links of one
 * file match. Directories, devices and paths that cannot be opened never match.
 */
#include "platform/SameFile.h"

#include <windows.h>

#include "platform/FileHandle.h"
#include "platform/win32/WideText.h"

namespace platform {
namespace {

// A file is the same file when its volume and its index on the volume are.
bool Identity(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    // Backup semantics let a directory open too, so the attribute test below refuses it. Sharing
    // every mode lets a file that is open elsewhere still be opened.
    FileHandle file(::CreateFileW(win32::Wide(name).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && ::GetFileType(file.Fd()) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandle(file.Fd(), &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool IsSameRegularFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return Identity(first, a) && Identity(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace platform
