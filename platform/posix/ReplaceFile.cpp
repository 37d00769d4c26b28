/*
 * Replaces a file's contents by writing a temporary beside it, copying its permission bits,
 * syncing, then renaming over it, so readers see either the whole old or the whole new file.
 */
#include "platform/ReplaceFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileHandle.h"

namespace platform {

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    // Write beside the real file (not beside a link to it) so the rename stays on one file system.
    char resolved[PATH_MAX];
    const std::string target = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;

    const std::string temp = target + ".qivo-" + std::to_string(::getpid()) + ".tmp";
    // O_EXCL refuses to reuse a leftover temporary with the same process id.
    FileHandle out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!out.Valid()) return false;

    struct stat st{};
    // A target that does not exist yet leaves the new file's default mode.
    const bool ok = out.WriteAll(bytes.data(), bytes.size()) &&
                    (::stat(target.c_str(), &st) != 0 || ::fchmod(out.Fd(), st.st_mode & 07777) == 0) &&
                    ::fsync(out.Fd()) == 0;
    const int writeError = errno;
    out.Close();
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        // The write error was saved apart because rename and unlink can change errno.
        const int error = ok ? errno : writeError;
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    return true;
}

}  // namespace platform
