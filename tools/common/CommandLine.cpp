/*
 * Wraps the program's arguments and reads the copy tools' shared conventions from them: an option
 * word after "-" or "/", an option's value in the next argument, option words matched by prefix
 * with letter case ignored, and a decimal buffer size. The parsing loops in each tool's main call
 * these helpers one argument at a time.
 */
#include "tools/common/CommandLine.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "platform/ConsoleText.h"

namespace tools {

CommandLine::CommandLine(int argc, char** argv) : args_(platform::ProgramArguments(argc, argv)) {}

const char* CommandLine::OptionWord(int index) const {
    const char* arg = (*this)[index];
    if (arg[0] == '-') return arg + 1;
    // A "/" counts as an option only when no other "/" follows, so "/tmp/x" is read as a path
    // while "/debug" is read as an option.
    if (arg[0] == '/' && !std::strchr(arg + 1, '/')) return arg + 1;
    return nullptr;
}

const char* CommandLine::ValueAfter(int index) const {
    if (index + 1 >= Count() || (*this)[index + 1][0] == '-') return nullptr;
    return (*this)[index + 1];
}

bool BeginsWithNoCase(const char* word, const char* prefix, unsigned length) {
    return ::strncasecmp(word, prefix, length) == 0;
}

std::uint32_t ParseBufferSize(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint64_t value = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Clamping at the 32-bit maximum keeps value small, so the next value * 10 can never
        // overflow 64 bits however many digits follow.
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    if (overflow) return 0xFFFFFFFFu;
    // A minus sign negates modulo 2^32 as wcstoul does, so "-1" gives 0 - 1 wrapped to 0xFFFFFFFF.
    return negative ? static_cast<std::uint32_t>(0 - value) : static_cast<std::uint32_t>(value);
}

}  // namespace tools
