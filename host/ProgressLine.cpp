/*
 * Keeps a TerminalLine showing "what: done/total unit", rewritten at most once every 200 ms.
 */
#include "host/ProgressLine.h"

namespace host {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);

}  // namespace

ProgressLine::ProgressLine(std::string what, std::int64_t total, std::string unit)
    : what_(std::move(what)), total_(total), unit_(std::move(unit)) {}

void ProgressLine::Update(std::int64_t done) {
    if (!line_.Due()) return;
    const auto now = std::chrono::steady_clock::now();
    // Updates are limited to one per 200 ms, except when done reaches total: 250/250 is shown even
    // 50 ms after 249/250. last_ starts at the clock's epoch, so the first due update always
    // shows.
    if (done < total_ && now - last_ < kInterval) return;
    last_ = now;
    line_.Show(what_ + ": " + std::to_string(done) + "/" + std::to_string(total_) + " " + unit_);
}

}  // namespace host
