/*
 * On POSIX, arguments and console text need no conversion and pass through unchanged.
 */
#include "platform/ConsoleText.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string ConsoleText(std::string_view text) { return std::string(text); }

}  // namespace platform
