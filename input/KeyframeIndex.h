#pragma once
// Where a decoder can start in a clip's video stream, found without decoding: for each random
// access point, the byte of the file a reader starts at and the number of the first picture a
// decoder started there delivers. A point whose number follows from the stream's syntax alone is
// proven; any other must be placed by the pictures it gives before it can be trusted.

#include <cstdint>
#include <vector>

namespace qivo {

struct KeyframePoint {
    // The byte of the file a reader starts at: the access unit's first header, or for a
    // transport stream the first byte of the packet that starts the PES packet holding it.
    std::uint64_t filePosition = 0;
    // The first picture a decoder started there delivers, in the numbering of decoding from the
    // start.
    std::int32_t picture = 0;
    bool proven = false;
    // A decoder started here could not be placed: the point is passed over (never kept).
    bool failed = false;
};

class KeyframeIndex {
public:
    // For a transport stream: the video stream's PID and the file's packet size, which a reader
    // started inside the file cannot learn from its start. 0 for an elementary stream.
    std::uint16_t pid = 0;
    std::uint32_t packetSize = 0;
    // Pictures the stream holds, as counted by the same pass.
    std::int64_t pictures = 0;
    // In stream order, each point's picture beyond the one before.
    std::vector<KeyframePoint> points;

    // The last point whose picture lies at or before `frame`, or null.
    const KeyframePoint* Before(std::int32_t frame) const;
    // The point before `point` in the stream, or null.
    const KeyframePoint* Previous(const KeyframePoint* point) const;
    // Takes the point's proof back: its number turned out wrong.
    void Distrust(const KeyframePoint* point);
    // A start there could not be placed at all.
    void Fail(const KeyframePoint* point);
};

}  // namespace qivo
