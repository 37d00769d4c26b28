#pragma once
// The keyframe index kept beside the clip descriptor (CLIP.qivo.idx), so that later opens of a
// long clip start at once: a small binary file of our own, versioned, with the size and
// modification time of the media it indexes and a checksum of its bytes. An index of another
// version, of a media file that has changed since, or whose bytes do not add up is never used.

#include <cstdint>
#include <string>

#include "input/KeyframeIndex.h"

namespace qivo {

class KeyframeIndexFile {
public:
    // What the index was built from: the media file's size and modification time, and the
    // codec and container it was read as.
    struct Media {
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::uint32_t codec = 0;
        bool transportStream = false;
        bool operator==(const Media&) const = default;
    };
    // False when the file's size or time cannot be learnt (a named pipe, a missing file).
    static bool Describe(const std::string& path, std::uint32_t codec, bool transportStream, Media* media);

    enum class Outcome { kRead, kMissing, kStale, kDamaged };
    // kStale: the media has changed since the index was written; kDamaged: the file is not an
    // index of this version, or its bytes do not add up (`why` says which).
    static Outcome Read(const std::string& path, const Media& media, KeyframeIndex* index, std::string* why);
    // Replaces the file at once (a temporary file beside it, then renamed); false with errno set.
    static bool Write(const std::string& path, const Media& media, const KeyframeIndex& index);

    static std::string Encode(const Media& media, const KeyframeIndex& index);
};

}  // namespace qivo
