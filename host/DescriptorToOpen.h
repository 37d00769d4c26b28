#pragma once
// The clip descriptor a host opens for a file the user names: the file itself when it is a
// descriptor, otherwise one probed from the media and kept for this run only.

#include <memory>
#include <string>

#include "host/HostSession.h"
#include "host/ScratchFolder.h"

namespace host {

class DescriptorToOpen {
public:
    // Throws HostError when the file is no descriptor and no media the probe recognises, or
    // when the importer refuses the media.
    DescriptorToOpen(HostSession& session, const std::string& path);

    const std::string& Path() const { return path_; }
    // For the user when the descriptor was probed; empty otherwise.
    const std::string& Notice() const { return notice_; }

private:
    std::unique_ptr<ScratchFolder> scratch_;
    std::string path_;
    std::string notice_;
};

}  // namespace host
