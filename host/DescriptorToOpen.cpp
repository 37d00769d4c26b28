#include "host/DescriptorToOpen.h"

#include <cerrno>
#include <cstring>

#include "common/FileAccess.h"

#include "host/ClipProbe.h"
#include "host/HostError.h"

namespace host {

DescriptorToOpen::DescriptorToOpen(HostSession& session, const std::string& path) : path_(path) {
    if (session.IsClipPath(path)) {
        session.CheckClipPath(path);
        // The plug-in reads a descriptor that is not there as one without keys, and would say
        // that it names no video file; the host's user is told what is wrong instead.
        if (!qivo::OpenForReading(path)) throw HostError(path + ": cannot open it: " + std::strerror(errno));
        return;
    }
    ClipProbe probe(path, "");
    probe.Learn(session);
    scratch_ = std::make_unique<ScratchFolder>();
    path_ = scratch_->Write("clip.qivo", probe.DescriptorText(""));
    notice_ = path + " is not a clip descriptor: it is read as " + probe.Summary() +
              " through a descriptor made from it for this run only (qivohost probe " + path +
              " -o CLIP.qivo writes one to keep).";
}

}  // namespace host
