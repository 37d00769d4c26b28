/*
 * Answers true only when isatty says standard error is a terminal.
 */
#include "platform/d3d/ConsoleWindow.h"

#include <unistd.h>

namespace qivo::d3d {

bool HasConsoleWindow() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace qivo::d3d
