#include "host/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/HostError.h"

namespace host {

OutputFile::OutputFile(const std::string& path) {
    if (IsStandardOutput(path)) {
        name_ = "standard output";
        if (::isatty(STDOUT_FILENO) == 1) {
            throw HostError("standard output is a terminal: name a file with -o, or send it to a program "
                            "(-o - | ffplay -)");
        }
        std::fflush(stdout);
        const int own = ::dup(STDOUT_FILENO);
        savedStdout_ = ::dup(STDOUT_FILENO);
        if (own < 0 || savedStdout_ < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            const int error = errno;
            if (own >= 0) ::close(own);
            throw HostError("cannot take over standard output: " + std::string(std::strerror(error)));
        }
        file_ = platform::FileHandle(own);
        return;
    }
    name_ = path;
    file_ = platform::FileHandle::CreateWrite(path);
    if (!file_) throw HostError("cannot write " + path + ": " + std::strerror(errno));
    // Devices and pipes named as outputs are not ours to remove.
    struct stat st {};
    removeUnfinished_ = ::fstat(file_.Fd(), &st) == 0 && S_ISREG(st.st_mode);
}

OutputFile::~OutputFile() {
    file_.Close();
    if (!finished_ && removeUnfinished_) ::unlink(name_.c_str());
    if (savedStdout_ >= 0) {
        std::fflush(stdout);
        ::dup2(savedStdout_, STDOUT_FILENO);
        ::close(savedStdout_);
    }
}

void OutputFile::Write(const void* bytes, std::size_t size) {
    if (!file_.WriteAll(bytes, size)) {
        const int error = errno;
        throw HostError("cannot write " + name_ + ": " + std::strerror(error));
    }
}

void OutputFile::Finish() {
    if (!file_) return;
    // A file system that defers its failures reports them at close at the latest.
    const int fd = file_.release();
    if (::close(fd) != 0) throw HostError("cannot write " + name_ + ": " + std::strerror(errno));
    finished_ = true;
}

}  // namespace host
