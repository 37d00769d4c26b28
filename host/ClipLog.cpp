#include "host/ClipLog.h"

#include <fstream>

#include "platform/ProfileFile.h"

namespace host {

std::string ClipLog::PathFor(const std::string& descriptorPath) {
    const std::string name =
        platform::ProfileFile::Load(descriptorPath).GetString("Video", "log_file", "");
    if (name.empty() || name.find_first_of("\\/") != std::string::npos) return name;
    std::size_t cut = 0;
    if (const auto slash = descriptorPath.find_last_of("\\/"); slash != std::string::npos) cut = slash + 1;
    return descriptorPath.substr(0, cut) + name;
}

std::vector<std::string> ClipLog::ErrorLines(const std::string& logPath) {
    std::vector<std::string> lines;
    std::ifstream in(logPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(kErrorPrefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

}  // namespace host
