/*
 * Keeps the values carried from frame to frame for POC types 0 and 2; frames go in decoding order,
 * with one counter per stream.
 */
#include "tests/mvc_clips/PocCounter.h"

namespace qivo::mvc {

std::optional<std::int64_t> PocCounter::Next(const SequenceParameterSet& sps, const SliceHeader& header, bool idr,
                                             bool reference) {
    const std::int64_t frameNum = header.frameNum;
    if (sps.pocType == 0) {
        const std::int64_t maxLsb = std::int64_t{1} << sps.log2MaxPocLsb;
        const std::int64_t lsb = header.pocLsb;
        if (idr) prevPocMsb_ = prevPocLsb_ = 0;
        std::int64_t msb = prevPocMsb_;
        // A large backward jump in lsb means the lsb wrapped: with maxLsb 16, a previous lsb of 14
        // and a new lsb of 2 differ by 12, which is at least 8, so msb rises by 16 and the count
        // is 18.
        if (lsb < prevPocLsb_ && prevPocLsb_ - lsb >= maxLsb / 2)
            msb += maxLsb;
        else if (lsb > prevPocLsb_ && lsb - prevPocLsb_ > maxLsb / 2)
            msb -= maxLsb;
        // Only reference frames move the previous values, so a non-reference frame never becomes
        // the base for later ones.
        if (reference) {
            prevPocMsb_ = msb;
            prevPocLsb_ = lsb;
        }
        return msb + lsb;
    }
    if (sps.pocType == 2) {
        std::int64_t offset = prevFrameNumOffset_;
        if (idr)
            offset = 0;
        else if (prevFrameNum_ > frameNum)
            offset += std::int64_t{1} << sps.log2MaxFrameNum;
        prevFrameNumOffset_ = offset;
        prevFrameNum_ = frameNum;
        if (idr) return 0;
        // With offset 0 and frame_num 3, a reference frame gets 6 and a non-reference frame 5.
        return 2 * (offset + frameNum) - (reference ? 0 : 1);
    }
    return std::nullopt;
}

}  // namespace qivo::mvc
