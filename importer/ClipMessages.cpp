/*
 * Routes the importer's lines to a clip's log: plain lines are dropped when there is no log,
 * warnings pass to WriteWarning, and errors fall back to WriteUserLine when no log is open.
 */
#include "importer/ClipMessages.h"

#include <cstdio>

#include "common/ClipLog.h"

namespace qivo {

void LogLine(const ClipRecord& record, const std::string& line) {
    if (!record.logFile) return;
    std::fputs(line.c_str(), record.logFile.get());
    std::fflush(record.logFile.get());
}

void LogWarning(const ClipRecord& record, const std::string& text) { WriteWarning(record.logFile.get(), text); }

void LogError(const ClipRecord& record, const std::string& text) {
    if (record.logFile)
        LogLine(record, "\nERROR: " + text + "\n");
    else
        WriteUserLine(text);
}

}  // namespace qivo
