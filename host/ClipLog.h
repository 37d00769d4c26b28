#pragma once
// The log file a clip descriptor names, read by the host to explain a refused open: the plug-in
// itself says nothing to the host but a result code.

#include <string>
#include <vector>

namespace host {

class ClipLog {
public:
    // The "log_file" of section "Video", resolved as the importer resolves it (a relative name
    // lies in the descriptor's folder); empty when the descriptor names none.
    static std::string PathFor(const std::string& descriptorPath);
    // The lines that report failures, without their line ends; none when the file is unreadable.
    static std::vector<std::string> ErrorLines(const std::string& logPath);

    static constexpr char kErrorPrefix[] = "ERROR: ";
};

}  // namespace host
