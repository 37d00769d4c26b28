/*
 * A thread started at construction rewrites one terminal line with the whole seconds elapsed,
 * until the destructor requests a stop and joins it.
 */
#include "host/ElapsedLine.h"

#include <chrono>

#include "host/TerminalLine.h"

namespace host {

ElapsedLine::ElapsedLine(std::string what)
    : what_(std::move(what)), thread_([this](std::stop_token stop) { Run(stop); }) {}

ElapsedLine::~ElapsedLine() {
    thread_.request_stop();
    thread_.join();
}

void ElapsedLine::Run(std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    TerminalLine line;
    long long shown = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    // Wakes every 250 ms; a stop request ends the wait at once and its predicate then returns
    // true, which ends the loop.
    while (!wake_.wait_for(lock, stop, std::chrono::milliseconds(250), [&] { return stop.stop_requested(); })) {
        const long long seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        if (seconds == shown || !line.Due()) continue;
        shown = seconds;
        line.Show(what_ + ": " + std::to_string(seconds) + " s");
    }
}

}  // namespace host
