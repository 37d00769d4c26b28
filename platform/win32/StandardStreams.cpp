/*
 * Tells whether standard output and error are consoles. StandardOutputTakeover points C runtime
 * descriptor 1 at standard error for its lifetime and keeps a duplicate of the original output
 * handle in file_ for the caller's own writes. The destructor puts descriptor 1 back only when the
 * constructor saved it.
 */
#include "platform/StandardStreams.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "platform/win32/SystemError.h"

namespace platform {
namespace {

constexpr int kOutput = 1;
constexpr int kError = 2;

bool IsConsole(DWORD which) {
    DWORD mode = 0;
    // A file or pipe has no console mode, so the call fails for a redirected stream.
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool StandardOutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }
bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

// Windows has no such signal: a write to a pipe without a reader fails by itself.
void KeepWritesToClosedReaders() {}

StandardOutputTakeover::StandardOutputTakeover() {
    // Output still in stdio's buffer goes to the original target before descriptor 1 is moved.
    std::fflush(stdout);
    HANDLE original = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE own = nullptr;
    if (original == nullptr || original == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &own, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        win32::FailFromLastError();
        return;
    }
    // saved_ holds the original descriptor 1 so the destructor can restore it. It is -1 whenever
    // the takeover did not happen.
    saved_ = ::_dup(kOutput);
    if (saved_ < 0 || ::_dup2(kError, kOutput) < 0) {
        const int error = errno;
        ::CloseHandle(own);
        if (saved_ >= 0) ::_close(saved_);
        saved_ = -1;
        errno = error;
        return;
    }
    file_ = FileHandle(own);
}

StandardOutputTakeover::~StandardOutputTakeover() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::_dup2(saved_, kOutput);
    ::_close(saved_);
}

}  // namespace platform
