#pragma once
// `qivohost info CLIP.qivo [--json] [--verbose]`: what the plug-in says about a clip, its streams,
// their video and audio, and its description. Bare media is imported through a descriptor probed
// from it.

#include <string>
#include <vector>

namespace host {

class InfoCommand {
public:
    static constexpr char kName[] = "info";
    static constexpr char kArguments[] = "CLIP.qivo|MEDIA [--json] [--verbose]";

    // The exit status, 0; every failure throws HostError.
    static int Run(const std::vector<std::string>& args);
};

}  // namespace host
