/*
 * Finds the log file a clip descriptor names and collects its failure lines, so the host can
 * explain an open the plug-in refused.
 */
#include "host/ClipLog.h"

#include <fstream>

#include "common/DescriptorPath.h"
#include "platform/ProfileFile.h"
#include "platform/Utf8Path.h"

namespace host {

std::string ClipLog::PathFor(const std::string& descriptorPath) {
    return qivo::ResolveFileName(descriptorPath,
                                 platform::ProfileFile::Load(descriptorPath).GetString("Video", "log_file", ""));
}

std::vector<std::string> ClipLog::ErrorLines(const std::string& logPath) {
    std::vector<std::string> lines;
    // Read in binary so Windows line ends arrive intact and are trimmed below.
    std::ifstream in(platform::PathFromUtf8(logPath), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A prefix test: rfind from position 0 matches only at the start.
        if (line.rfind(kErrorPrefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

}  // namespace host
