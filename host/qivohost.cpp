// qivohost: loads the importer plug-in (libQIVOImport.so; QIVOImport.prm on Windows) from beside
// the program, or from its installed folder, and drives it as the editing host does.
//
//   qivohost open DESCRIPTOR      start-up, file format, open the clip, close it; every request
//                                 and its result on standard output
//   qivohost info CLIP.qivo       what the plug-in says about the clip (--json: one JSON object)
//   qivohost export CLIP.qivo     frames as YUV4MPEG2, audio as a float WAVE file
//   qivohost probe MEDIA          a clip descriptor for the media, read from the media
//
// info and export take bare media too: they probe it first.
//
// Exit status of info and export: 0 on success, 1 on any failure, said in one line on standard
// error. Of open, as it always was: 0 when every request succeeded, 1 when the plug-in refused
// one, 2 for a usage or loading problem, 3 when the plug-in left host memory or suites behind.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "host/ExportCommand.h"
#include "host/HostError.h"
#include "host/InfoCommand.h"
#include "host/OpenCommand.h"
#include "host/ProbeCommand.h"
#include "platform/ConsoleText.h"
#include "platform/StandardStreams.h"

namespace {

struct Command {
    const char* name;
    const char* arguments;
    int (*run)(const std::vector<std::string>&);
    bool detailedStatus;  // exit statuses 2 and 3 besides 1
};

constexpr Command kCommands[] = {
    {host::OpenCommand::kName, host::OpenCommand::kArguments, &host::OpenCommand::Run, true},
    {host::InfoCommand::kName, host::InfoCommand::kArguments, &host::InfoCommand::Run, false},
    {host::ExportCommand::kName, host::ExportCommand::kArguments, &host::ExportCommand::Run, false},
    {host::ProbeCommand::kName, host::ProbeCommand::kArguments, &host::ProbeCommand::Run, false},
};

void Usage(std::FILE* stream) {
    std::fprintf(stream, "usage:\n");
    for (const Command& command : kCommands) std::fprintf(stream, "  qivohost %s %s\n", command.name, command.arguments);
}

int StatusOf(const Command& command, const host::HostError& error) {
    if (!command.detailedStatus) return 1;
    switch (error.GetKind()) {
        case host::HostError::Kind::kUsage: return 2;
        case host::HostError::Kind::kLeftovers: return 3;
        default: return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        Usage(stdout);
        return 0;
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (argc >= 2 && std::strcmp(argv[1], c.name) == 0) command = &c;
    }
    if (!command) {
        Usage(stderr);
        return 2;
    }
    // A reader of standard output that goes away is a failed write, said as such.
    platform::KeepWritesToClosedReaders();
    // In UTF-8 on every system (Windows hands narrow arguments over in its ANSI code page).
    const std::vector<std::string> all = platform::ProgramArguments(argc, argv);
    const std::vector<std::string> args(all.begin() + std::min<std::size_t>(2, all.size()), all.end());
    try {
        const int status = command->run(args);
        std::fflush(stdout);
        return status;
    } catch (const host::HostError& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "qivohost: %s\n", error.what());
        return StatusOf(*command, error);
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "qivohost: %s\n", error.what());
        return 1;
    }
}
