#pragma once
// A folder of the host's own for files that live as long as one run needs them (a descriptor
// probed from bare media, its log): made private under TMPDIR, emptied and removed at the end.

#include <string>

namespace host {

class ScratchFolder {
public:
    // Throws HostError when no folder can be made.
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of a file of that name in the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file of the folder whole; throws HostError when it cannot.
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

}  // namespace host
