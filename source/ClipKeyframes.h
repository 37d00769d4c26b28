#pragma once
// The keyframe index of a clip's video for its frame source: read from where the clip keeps it
// when that copy fits the media, else built by one pass over the media (nothing decoded) and
// kept there. Looked for once in the frame source's life, at the first restart that wants it.

#include <cstdio>
#include <optional>

#include "input/KeyframeIndex.h"
#include "pipeline/SourceSettings.h"

namespace qivo {

class ClipKeyframes {
public:
    // Null when the clip has no index: another codec, two views, a named pipe, or media that
    // cannot be read (said in the log).
    KeyframeIndex* Get(const SourceSettings& settings, std::FILE* log);

private:
    void Load(const SourceSettings& settings, std::FILE* log);

    bool looked_ = false;
    std::optional<KeyframeIndex> index_;
};

}  // namespace qivo
