#pragma once
// The clip's lines for its user. A warning goes into the clip's log and onto standard error,
// where a host program run from a terminal (qivohost, melt) shows it when it happens; a refusal
// of a clip that has no log goes onto standard error alone. Neither is debugger output, so
// neither waits for the diagnostics channel to be asked for.

#include <cstdio>
#include <string_view>

namespace qivo {

inline constexpr char kWarningPrefix[] = "WARNING: ";

// "WARNING: text" as a line of the log when there is one (flushed: the log is read while the
// clip is open), and "QIVO: WARNING: text" on standard error.
void WriteWarning(std::FILE* log, std::string_view text);
// "QIVO: text" as one line on standard error.
void WriteUserLine(std::string_view text);

}  // namespace qivo
