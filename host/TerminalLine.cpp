#include "host/TerminalLine.h"

#include <cstdio>

#include "platform/StandardStreams.h"

namespace host {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);

}  // namespace

TerminalLine::TerminalLine()
    : terminal_(platform::StandardErrorIsTerminal()), start_(std::chrono::steady_clock::now()) {}

TerminalLine::~TerminalLine() {
    // Leave the terminal's line as it was found, ready for whatever is said next.
    if (printed_) std::fprintf(stderr, "\r\033[K");
}

bool TerminalLine::Due() const { return terminal_ && std::chrono::steady_clock::now() - start_ >= kQuietStart; }

void TerminalLine::Show(const std::string& text) {
    if (!Due()) return;
    printed_ = true;
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
}

}  // namespace host
