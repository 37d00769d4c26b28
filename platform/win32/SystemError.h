#pragma once
// The system's error codes (GetLastError) in the errno values the platform headers promise.

#include <string>

namespace platform::win32 {

// The system's own text for an error code, in UTF-8 without the line end, with the code
// beside it ("The specified module could not be found. (error 126)").
std::string SystemMessage(unsigned long error);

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
