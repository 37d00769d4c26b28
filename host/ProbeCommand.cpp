/*
 * Probes one media file, or a pair, into a clip descriptor and writes its text to a file or to
 * standard output. ClipProbe learns the media inside a HostSession that ends before any output is
 * opened. Only then is the descriptor text made and written through OutputFile, so a failed probe
 * creates no file and does not take over standard output.
 */
#include "host/ProbeCommand.h"

#include <cstdio>

#include "host/ArgumentList.h"
#include "host/ClipProbe.h"
#include "host/ElapsedLine.h"
#include "host/HostError.h"
#include "host/HostSession.h"
#include "host/OutputFile.h"

namespace host {
namespace {

constexpr OptionSpec kOptions[] = {
    {"--output", "-o", true},
    {"--verbose", "-v", false},
};

}  // namespace

int ProbeCommand::Run(const std::vector<std::string>& args) {
    const ArgumentList arguments(args, kOptions);
    // One media path, or two for a stereo pair; none or more than two is a usage error.
    if (arguments.Plain().empty() || arguments.Plain().size() > 2) {
        throw HostError(std::string("usage: qivohost ") + kName + " " + kArguments, HostError::Kind::kUsage);
    }
    const std::string& media = arguments.Plain().front();
    // An empty string stands for no second view.
    const std::string dependent = arguments.Plain().size() > 1 ? arguments.Plain()[1] : std::string();
    const std::string output = arguments.Value("--output").value_or(OutputFile::kStandardOutput);
    if (arguments.Has("--verbose")) HostSession::ShowDebugOutput();

    ClipProbe probe(media, dependent);
    {
        HostSession session(arguments.Has("--verbose") ? stderr : nullptr);
        // A named output is checked first, so a bad output path fails before the slow probe
        // starts.
        if (!OutputFile::IsStandardOutput(output)) session.CheckClipPath(output);
        // The open of a long stream counts its pictures.
        const ElapsedLine waiting("probing " + media);
        probe.Learn(session);
        session.CheckHostClean();
    }
    // A file output gives the descriptor its path, so the media can be named relative to it;
    // standard output gives an empty string.
    const std::string text = probe.DescriptorText(OutputFile::IsStandardOutput(output) ? std::string() : output);
    OutputFile file(output);
    file.Write(text.data(), text.size());
    file.Finish();
    // Only a named file gets this note, and it goes to standard error.
    if (!OutputFile::IsStandardOutput(output)) std::fprintf(stderr, "qivohost: wrote %s\n", output.c_str());
    return 0;
}

}  // namespace host
