#pragma once
// "export: 120/250 frames" on a terminal line, for a person watching a long export.

#include <chrono>
#include <cstdint>
#include <string>

#include "host/TerminalLine.h"

namespace host {

class ProgressLine {
public:
    // `unit` names what is counted: "frames", "samples".
    ProgressLine(std::string what, std::int64_t total, std::string unit);

    // At most a few times a second, and always for the last.
    void Update(std::int64_t done);

private:
    std::string what_;
    std::int64_t total_;
    std::string unit_;
    TerminalLine line_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace host
