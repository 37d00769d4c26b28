#pragma once
// Builds the keyframe index of a clip's video stream in one pass over the file, decoding
// nothing: the elementary stream (demultiplexed from a transport stream) goes through the
// picture counter, whose random access points are placed in the file. For H.264 and MPEG-2;
// other codecs have no index.

#include <cstdint>
#include <deque>
#include <string>

#include <mfxstructures.h>

#include "input/EsPictureCounter.h"
#include "input/KeyframeIndex.h"
#include "input/TimeMark.h"

namespace qivo {

class KeyframeIndexer {
public:
    static bool Indexes(mfxU32 codec) { return codec == MFX_CODEC_AVC || codec == MFX_CODEC_MPEG2; }

    // False when the file cannot be read (errno, and `error` in the clip log's words, say why).
    // `units`, when given, gets a transport stream's count of the stream's PES packets, the
    // count its counting pass takes for the clip's pictures, from the same pass.
    static bool Build(const std::string& path, mfxU32 codec, bool transportStream, KeyframeIndex* index,
                      std::string* error, std::int64_t* units = nullptr);

    // The pass in pieces, for a reader that already walks the stream: elementary-stream bytes
    // in order, the time marks of a transport stream's units as they come (their file
    // positions place the points), and where the input was first found damaged.
    explicit KeyframeIndexer(mfxU32 codec, bool transportStream);
    void Take(const std::uint8_t* data, std::size_t size);
    void Mark(const TimeMark& mark);
    // Damage found while the stream's bytes from this offset on were being read.
    void NoteDamage(std::uint64_t streamOffset);
    // The index, complete once the stream has ended.
    KeyframeIndex Finish();

private:
    // Where a point's stream offset lies in the file.
    void Place(const EsPictureCounter::AccessPoint& point);
    void PlaceTaken();

    // A unit's stamp that jumps this far from the stamps before marks the numbering after it
    // as unproven: decoding from the start numbers such pictures by their order.
    static constexpr std::int64_t kLongestStampJump = 2 * 90000;

    EsPictureCounter counter_;
    bool transportStream_;
    KeyframeIndex index_;
    // Transport stream units not passed yet, oldest first, and what their stamps said so far.
    std::deque<TimeMark> marks_;
    std::int64_t latestStamp_ = kNoTimeStamp;
    // From these stream offsets on, points are not proven: the stamps stopped being regular, or
    // the input was damaged.
    std::uint64_t irregularFrom_ = UINT64_MAX;
    std::uint64_t damagedFrom_ = UINT64_MAX;
    // Bytes handed to the counter: a point it gives now was decided by them.
    std::uint64_t taken_ = 0;
};

}  // namespace qivo
