#pragma once
// The program's standard output and error as a console program of the system has them.

#include <utility>

#include "platform/FileHandle.h"

namespace platform {

// Whether the stream is shown to someone (a terminal, a console window) rather than a file or
// a pipe.
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// A reader of standard output (or of a pipe) that goes away makes the next write fail, said as
// such, instead of ending the program with a signal.
void KeepWritesToClosedReaders();

// Standard output handed over as a file of its own, for a program that writes its product
// there: while the object lives, what the C library prints to stdout goes to standard error,
// so that no message mixes into the product. Given back when the object goes.
class StandardOutputTakeover {
public:
    // On failure Valid() is false and errno says why.
    StandardOutputTakeover();
    ~StandardOutputTakeover();
    StandardOutputTakeover(const StandardOutputTakeover&) = delete;
    StandardOutputTakeover& operator=(const StandardOutputTakeover&) = delete;

    bool Valid() const { return saved_ >= 0; }
    // The standard output the program started with, now owned by the caller (once).
    FileHandle TakeFile() { return std::move(file_); }

private:
    int saved_ = -1;  // the C library's descriptor of the original standard output
    FileHandle file_;
};

}  // namespace platform
