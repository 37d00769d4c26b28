/*
 * True when both paths name one regular file, matched by device and inode after following links.
 */
#include "platform/SameFile.h"

#include <sys/stat.h>

namespace platform {

bool IsSameRegularFile(const std::string& first, const std::string& second) {
    struct stat a{}, b{};
    if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
    return S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace platform
