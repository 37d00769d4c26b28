#pragma once
// The system's error codes (GetLastError) in the errno values the platform headers promise.

namespace platform::win32 {

// The nearest errno value of a Windows error code; EIO for one without a near value.
int ErrnoOf(unsigned long error);

// Sets errno from GetLastError() and leaves GetLastError() as it was; returns false, so that
// a failing call can end with `return FailFromLastError();`.
bool FailFromLastError();

// Keeps errno and GetLastError() across clean-up calls (closing handles, deleting a temporary
// file) made between a failure and its report.
class ErrorKeeper {
public:
    ErrorKeeper();
    ~ErrorKeeper();
    ErrorKeeper(const ErrorKeeper&) = delete;
    ErrorKeeper& operator=(const ErrorKeeper&) = delete;

private:
    int errno_;
    unsigned long lastError_;
};

}  // namespace platform::win32
