#include "importer/ClipMessages.h"

#include <cstdio>

#include "platform/Diagnostics.h"

namespace qivo {

void LogLine(const ClipRecord& record, const std::string& line) {
    if (!record.logFile) return;
    std::fputs(line.c_str(), record.logFile.get());
    std::fflush(record.logFile.get());
}

void LogError(const ClipRecord& record, const std::string& text) {
    if (record.logFile)
        LogLine(record, "\nERROR: " + text + "\n");
    else
        platform::DebugOutput("QIVO: " + text + "\n");
}

}  // namespace qivo
