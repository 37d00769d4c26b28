#pragma once
// "export: 120/250 frames" on standard error, rewritten in place, for a person watching a long
// export in a terminal; nothing at all when standard error is a file or a pipe.

#include <chrono>
#include <cstdint>
#include <string>

namespace host {

class ProgressLine {
public:
    ProgressLine(std::string what, std::int64_t total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Not in the first half second; then at most a few times a second, and always for the last.
    void Update(std::int64_t done);

private:
    std::string what_;
    std::int64_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point start_;
    bool printed_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace host
