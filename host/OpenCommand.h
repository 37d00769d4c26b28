#pragma once
// `qivohost open DESCRIPTOR`: start-up, file format, open the clip and close it again, every
// request and its result on standard output.

#include <string>
#include <vector>

namespace host {

class OpenCommand {
public:
    static constexpr char kName[] = "open";
    static constexpr char kArguments[] = "DESCRIPTOR";

    // The exit status: 0 when the clip opened; 1 when the plug-in refused it. Throws HostError.
    static int Run(const std::vector<std::string>& args);
};

}  // namespace host
