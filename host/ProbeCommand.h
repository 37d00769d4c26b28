#pragma once
// `qivohost probe MEDIA [MEDIA2] [-o CLIP.qivo] [--verbose]`: a clip descriptor that imports the
// media, read from the media itself; MEDIA2 is the second view of an H.264 stereo pair. Printed,
// or written to CLIP.qivo with the media named relative to it.

#include <string>
#include <vector>

namespace host {

class ProbeCommand {
public:
    static constexpr char kName[] = "probe";
    static constexpr char kArguments[] = "MEDIA [MEDIA2] [-o CLIP.qivo] [--verbose]";

    // The exit status, 0; every failure throws HostError.
    static int Run(const std::vector<std::string>& args);
};

}  // namespace host
