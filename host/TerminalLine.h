#pragma once
// One line on standard error that a person watching a terminal sees rewritten in place, and
// that is wiped when it goes; nothing at all when standard error is a file or a pipe, whose
// readers want whole lines. Shown only once its owner has been at work for a second: a quick
// run says nothing.

#include <chrono>
#include <string>

namespace host {

class TerminalLine {
public:
    TerminalLine();
    ~TerminalLine();
    TerminalLine(const TerminalLine&) = delete;
    TerminalLine& operator=(const TerminalLine&) = delete;

    // Whether Show would print now: on a terminal, and a second after the line was made.
    bool Due() const;
    // Replaces the line's text.
    void Show(const std::string& text);

private:
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    bool printed_ = false;
};

}  // namespace host
