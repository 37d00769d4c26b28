#pragma once
// The importer's own lines in the clip's log.

#include <string>

#include "importer/ClipRecord.h"

namespace qivo {

// A line in the clip's log, the one place a clip's messages go.
void LogLine(const ClipRecord& record, const std::string& line);
// Something the user should change, that does not stop the clip: a "WARNING: " line in the
// log, and on standard error as well (common/ClipLog).
void LogWarning(const ClipRecord& record, const std::string& text);
// A refusal, in the shape of the decoding side's error lines, so that one reader finds them all.
// A clip without a log says it on standard error instead: a refusal is never silent.
void LogError(const ClipRecord& record, const std::string& text);

}  // namespace qivo
