/*
 * Terminal checks, SIGPIPE ignoring, and a takeover that points standard output at standard error
 * while keeping a descriptor to the original output, which the destructor restores.
 */
#include "platform/StandardStreams.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace platform {

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void KeepWritesToClosedReaders() { std::signal(SIGPIPE, SIG_IGN); }

StandardOutputTakeover::StandardOutputTakeover() {
    // Flushing first sends text already buffered to the original output before the redirect.
    std::fflush(stdout);
    const int own = ::dup(STDOUT_FILENO);
    saved_ = ::dup(STDOUT_FILENO);
    if (own < 0 || saved_ < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        const int error = errno;
        if (own >= 0) ::close(own);
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
        errno = error;
        return;
    }
    file_ = FileHandle(own);
}

StandardOutputTakeover::~StandardOutputTakeover() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}

}  // namespace platform
