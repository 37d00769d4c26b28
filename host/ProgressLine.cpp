#include "host/ProgressLine.h"

#include <unistd.h>

#include <cstdio>

namespace host {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);
// An export over before this shows no progress at all.
constexpr auto kQuietStart = std::chrono::milliseconds(500);

}  // namespace

ProgressLine::ProgressLine(std::string what, std::int64_t total)
    : what_(std::move(what)),
      total_(total),
      shown_(::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() {
    // Leave the terminal's line as it was found, ready for whatever is said next.
    if (printed_) std::fprintf(stderr, "\r\033[K");
}

void ProgressLine::Update(std::int64_t done) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!printed_ && now - start_ < kQuietStart) return;
    if (done < total_ && printed_ && now - last_ < kInterval) return;
    last_ = now;
    printed_ = true;
    std::fprintf(stderr, "\r%s: %lld/%lld frames", what_.c_str(), static_cast<long long>(done),
                 static_cast<long long>(total_));
    std::fflush(stderr);
}

}  // namespace host
