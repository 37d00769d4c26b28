#pragma once
// Command-line conventions shared by the copy tools.

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class CommandLine {
public:
    // The arguments in UTF-8, as the system gave them to the program (on Windows read again
    // from the UTF-16 command line).
    CommandLine(int argc, char** argv);

    int Count() const { return static_cast<int>(args_.size()); }
    const char* operator[](int index) const { return args_[static_cast<std::size_t>(index)].c_str(); }

    // The option word after a leading "-" or "/", or null when the argument is not an option.
    // A "/" that is followed by another "/" starts an absolute path, not an option, so that
    // Linux paths can be named.
    const char* OptionWord(int index) const;

    // The argument after index when there is one and it does not begin with "-"; null
    // otherwise. An option that takes a value then consumes it.
    const char* ValueAfter(int index) const;

private:
    std::vector<std::string> args_;
};

// True when word begins with the first length characters of prefix, letter case ignored.
bool BeginsWithNoCase(const char* word, const char* prefix, unsigned length);

// A buffer size read as an unsigned 32-bit decimal number the way wcstoul does it (leading
// blanks, a sign, overflow to the maximum); 0 means the default size.
std::uint32_t ParseBufferSize(const char* text);

}  // namespace tools
