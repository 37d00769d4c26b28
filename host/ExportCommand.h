#pragma once
// `qivohost export CLIP.qivo -o OUT.y4m [--audio OUT.wav] [--stream N] [--start F] [--count N]
// [--frames LIST] [--verbose]`: frames of one stream as YUV4MPEG2 (standard output for "-"), and
// the audio of the same time as a float WAVE file. Bare media is imported through a descriptor
// probed from it.

#include <string>
#include <vector>

namespace host {

class ExportCommand {
public:
    static constexpr char kName[] = "export";
    static constexpr char kArguments[] =
        "CLIP.qivo|MEDIA -o OUT.y4m|- [--audio OUT.wav] [--stream N] [--start F] [--count N] [--frames LIST] [--seek start|keyframe] [--verbose]";

    // The exit status, 0; every failure throws HostError.
    static int Run(const std::vector<std::string>& args);
};

}  // namespace host
