#include "host/DescriptorToOpen.h"

#include "host/ClipProbe.h"
#include "host/HostError.h"

namespace host {

DescriptorToOpen::DescriptorToOpen(HostSession& session, const std::string& path) : path_(path) {
    if (session.IsClipPath(path)) {
        session.CheckClipPath(path);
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
