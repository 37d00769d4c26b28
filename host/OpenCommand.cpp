/*
 * Opens one descriptor through the plug-in and closes it again, printing each request's result on
 * standard output. The exit status reports only the open; a failing close is printed but does not
 * change it.
 */
#include "host/OpenCommand.h"

#include <cstdio>

#include "host/CodeText.h"
#include "host/HostError.h"
#include "host/HostSession.h"

namespace host {

int OpenCommand::Run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw HostError(std::string("usage: qivohost ") + kName + " " + kArguments, HostError::Kind::kUsage);
    }
    const std::string& path = args[0];
    HostSession session(stdout);
    // The path is checked before the plug-in is asked anything about it.
    session.CheckClipPath(path);

    PluginDriver& driver = session.Driver();
    ClipState clip;
    const std::int32_t opened = driver.Open(path, clip);
    std::printf("open (39) %s: %s", path.c_str(), ResultLine(opened).c_str());
    // The file type is printed only when the open succeeded.
    if (opened == kResultSuccess) std::printf("; file type '%s'", FileTypeText(clip.fileType).c_str());
    std::printf("\n");
    // The host closes a clip whose open created private data, whether or not the open succeeded.
    if (clip.privateData || clip.file != kInvalidFileRef) {
        const std::int32_t closed = driver.Close(clip);
        std::printf("close (9): %s\n", ResultLine(closed).c_str());
    }
    // Flushed so that every line printed above is out before CheckHostClean runs.
    std::fflush(stdout);
    session.CheckHostClean();
    return opened == kResultSuccess ? 0 : 1;
}

}  // namespace host
