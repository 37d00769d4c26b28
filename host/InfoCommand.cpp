/*
 * Prints what the plug-in reports about one clip, as text or as JSON on standard output. The path
 * is first turned into a DescriptorToOpen through the HostSession. A ClipSession built from the
 * session's host, driver and trace then opens the descriptor's path and yields the ClipFacts that
 * InfoReport formats. The report is built while the clip is open. The clip is then closed and its
 * session ended, and the report reaches standard output only after CheckHostClean returns.
 */
#include "host/InfoCommand.h"

#include <cstdio>
#include <memory>

#include "host/ArgumentList.h"
#include "host/ClipSession.h"
#include "host/DescriptorToOpen.h"
#include "host/ElapsedLine.h"
#include "host/HostError.h"
#include "host/HostSession.h"
#include "host/InfoReport.h"

namespace host {
namespace {

constexpr OptionSpec kOptions[] = {
    {"--json", nullptr, false},
    {"--verbose", "-v", false},
};

}  // namespace

int InfoCommand::Run(const std::vector<std::string>& args) {
    const ArgumentList arguments(args, kOptions);
    // Exactly one plain argument, the clip or the media; options do not count toward it.
    if (arguments.Plain().size() != 1) {
        throw HostError(std::string("usage: qivohost ") + kName + " " + kArguments, HostError::Kind::kUsage);
    }
    const std::string& path = arguments.Plain().front();
    if (arguments.Has("--verbose")) HostSession::ShowDebugOutput();
    // With --verbose the session writes to standard error; otherwise it is given no stream at all.
    HostSession session(arguments.Has("--verbose") ? stderr : nullptr);
    std::unique_ptr<DescriptorToOpen> descriptor;
    {
        // Bare media is probed first, which counts its pictures.
        const ElapsedLine waiting("probing " + path);
        descriptor = std::make_unique<DescriptorToOpen>(session, path);
    }
    if (!descriptor->Notice().empty()) std::fprintf(stderr, "qivohost: %s\n", descriptor->Notice().c_str());

    std::string report;
    {
        ClipSession clip(session.GetHost(), session.Driver(), session.Trace());
        {
            // The first open of a long transport stream counts its frames.
            const ElapsedLine waiting("opening " + path);
            clip.Open(descriptor->Path());
        }
        const InfoReport info(clip.Facts());
        // Passing false for ensure_ascii keeps non-ASCII text as it is, and the replace handler
        // turns invalid UTF-8 from the plug-in into replacement characters instead of throwing.
        report = arguments.Has("--json") ? info.Json().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n" : "clip: " + path + "\n" + info.Text();
        clip.Close();
    }
    // Runs after the ClipSession's scope has ended and before the report is printed, so a check
    // that throws means no report is printed.
    session.CheckHostClean();
    std::fputs(report.c_str(), stdout);
    return 0;
}

}  // namespace host
