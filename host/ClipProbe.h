#pragma once
// A clip descriptor made from bare media: what the file is, read from its first bytes, then what
// only the importer learns by opening it (rate, field order, picture count), by opening a first
// draft through the plug-in.

#include <string>

#include "host/HostSession.h"
#include "probe/DescriptorDraft.h"
#include "probe/MediaSniffer.h"

namespace host {

class ClipProbe {
public:
    // Looks at the media, and at the second view of a stereo pair when one is given. Throws
    // HostError saying what was looked for when the file is none the importer reads.
    ClipProbe(std::string media, std::string dependent);

    // Opens a first draft through the session's plug-in. Throws HostError with the importer's
    // reasons when it refuses the media.
    void Learn(HostSession& session);
    // The descriptor for a file at descriptorPath, naming the media relative to its folder;
    // with an empty path, by absolute names (a descriptor printed, or kept for one run).
    std::string DescriptorText(const std::string& descriptorPath) const;
    // What was found, in a few words.
    const std::string& Summary() const { return media_.summary; }

private:
    // Opens one draft; false with the log's error lines in `reasons` when it is refused.
    bool TryOpen(HostSession& session, bool assumeRate, std::string* reasons);

    std::string mediaPath_;
    std::string dependentPath_;
    qivo::SniffedMedia media_;
    qivo::ProbedPicture picture_;
};

}  // namespace host
