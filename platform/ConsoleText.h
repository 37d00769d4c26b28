#pragma once
// Texts between a console program and its user. Inside, the system works in UTF-8; the
// arguments a program is started with and the narrow texts it prints are in the system's own
// encoding: UTF-8 on Linux, the ANSI code page on Windows (where the arguments are UTF-16 at
// the source, so that no name is lost to the code page on the way in).

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's arguments in UTF-8, the program's name first; argc and argv as main got them.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// A UTF-8 text as a console program of the system prints it.
std::string ConsoleText(std::string_view text);

}  // namespace platform
