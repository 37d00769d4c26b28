#include "common/ClipLog.h"

#include <string>

#include "platform/StandardStreams.h"

namespace qivo {

void WriteWarning(std::FILE* log, std::string_view text) {
    const std::string line = std::string(kWarningPrefix) + std::string(text) + "\n";
    if (log) {
        std::fputs(line.c_str(), log);
        std::fflush(log);
    }
    WriteUserLine(line.substr(0, line.size() - 1));
}

void WriteUserLine(std::string_view text) {
    // A host's progress line on a terminal has no line end yet: the line goes over it rather
    // than after it, and the host writes its progress again below.
    std::string line = platform::StandardErrorIsTerminal() ? "\r\033[K" : "";
    line += "QIVO: ";
    line += text;
    line += "\n";
    // One call, so that lines of several clips never mix.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace qivo
